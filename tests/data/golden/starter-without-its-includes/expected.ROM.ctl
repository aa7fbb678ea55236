; A starter control file for ROM.BIN, written by korvaten --new.
; Run it with: korvaten ROM.ctl
; Then read the hints file, INCLUDE what you keep, and name what you learn
; (LABEL, COMMENT, INDIRECT or JUMPTABLE, WORD, DATA): see man korvaten.

INPUT   ROM.BIN             ; the image: 64 bytes
OUTPUT  ROM.asm             ; the assembler source written
CPU     6811                ; its vectors are the 68HC11's; 3 instructions traced
LOAD    FFC0                ; ends at 0xFFFF: 21 of its 21 vectors lead into it
INCLUDE hc11-vectors.ctl    ; the 21 interrupt vectors: traced and named
INCLUDE hc11-registers.ctl  ; the register block at 0x1000, named
STRINGS                     ; text only where data reads as text; pointer words by name
POINTERS                    ; ldx #NAME: immediates that are addresses by name
XREF                        ; above each label, the places that refer to it
HINTS   ROM.hnt             ; where the search for unreached code writes
SYMBOLS ROM.sym             ; every label as a LABEL line, to rename
; The source for GNU as (m68hc11-as, Debian's binutils-m68hc1x package);
; remove this line for the as6811 form.
SYNTAX  GNU
