; A starter control file for PROG.S19, written by korvaten --new.
; Run it with: korvaten PROG.ctl
; Then read the hints file, INCLUDE what you keep, and name what you learn
; (LABEL, COMMENT, INDIRECT or JUMPTABLE, WORD, DATA): see man korvaten.

INPUT   PROG.S19            ; the image: its records place the bytes, so no LOAD
OUTPUT  PROG.asm            ; the assembler source written
CPU     6811                ; a guess: the family's default: the code from 0x2000 is too short to tell (2 instructions)
ENTRY   2000                ; the first loaded byte: the records give no start, nor vectors
INCLUDE hc11-registers.ctl  ; the register block at 0x1000, named
STRINGS                     ; text only where data reads as text; pointer words by name
POINTERS                    ; ldx #NAME: immediates that are addresses by name
XREF                        ; above each label, the places that refer to it
HINTS   PROG.hnt            ; where the search for unreached code writes
SYMBOLS PROG.sym            ; every label as a LABEL line, to rename
; The source for GNU as (m68hc11-as, Debian's binutils-m68hc1x package);
; remove this line for the as6811 form.
SYNTAX  GNU
