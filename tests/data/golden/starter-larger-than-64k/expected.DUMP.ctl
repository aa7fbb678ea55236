; A starter control file for DUMP.BIN, written by korvaten --new.
; Run it with: korvaten DUMP.ctl
; Then read the hints file, INCLUDE what you keep, and name what you learn
; (LABEL, COMMENT, INDIRECT or JUMPTABLE, WORD, DATA): see man korvaten.

INPUT   DUMP.BIN            ; the image: 131072 bytes
OUTPUT  DUMP.asm            ; the assembler source written
CPU     6811                ; a guess: the family's default: the image is not read to tell
LOAD    0000                ; the address of the first byte read: choose it
; The image is larger than the 64 KB the processor addresses: read a part
; of it with WINDOW (its offset in the file and its size, in hex), placed at
; LOAD; for its last 32 KB, to end at 0xFFFF:
;   WINDOW 18000 8000
;   LOAD   8000
; The memory map of the board says which part the processor sees where.
INCLUDE hc11-registers.ctl  ; the register block at 0x1000, named
STRINGS                     ; text only where data reads as text; pointer words by name
POINTERS                    ; ldx #NAME: immediates that are addresses by name
XREF                        ; above each label, the places that refer to it
HINTS   DUMP.hnt            ; where the search for unreached code writes
SYMBOLS DUMP.sym            ; every label as a LABEL line, to rename
; The source for GNU as (m68hc11-as, Debian's binutils-m68hc1x package);
; remove this line for the as6811 form.
SYNTAX  GNU
