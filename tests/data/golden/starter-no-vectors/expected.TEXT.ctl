; A starter control file for TEXT.BIN, written by korvaten --new.
; Run it with: korvaten TEXT.ctl
; Then read the hints file, INCLUDE what you keep, and name what you learn
; (LABEL, COMMENT, INDIRECT or JUMPTABLE, WORD, DATA): see man korvaten.

INPUT   TEXT.BIN            ; the image: 16 bytes
OUTPUT  TEXT.asm            ; the assembler source written
CPU     6811                ; a guess: the family's default: the code from 0x0000 is too short to tell (4 instructions)
LOAD    0000                ; the address of the image's first byte: choose it
; The image does not end in vectors that point into it when it ends at 0xFFFF.
; Set LOAD to where the image lies in the target's memory (the chip's or
; board's memory map says; a ROM of N bytes at the top loads at 0x10000 - N),
; then add INCLUDE hc11-vectors.ctl if its vectors are at 0xFFD6-0xFFFF (for
; a 6801 or 6800, CPU 6801 and 6801-vectors.ctl, CPU 6800 and 6800-vectors.ctl),
; or ENTRY lines for where its code starts.
INCLUDE hc11-registers.ctl  ; the register block at 0x1000, named
STRINGS                     ; text only where data reads as text; pointer words by name
POINTERS                    ; ldx #NAME: immediates that are addresses by name
XREF                        ; above each label, the places that refer to it
HINTS   TEXT.hnt            ; where the search for unreached code writes
SYMBOLS TEXT.sym            ; every label as a LABEL line, to rename
; The source for GNU as (m68hc11-as, Debian's binutils-m68hc1x package);
; remove this line for the as6811 form.
SYNTAX  GNU
