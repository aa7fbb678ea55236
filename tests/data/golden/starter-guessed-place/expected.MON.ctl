; A starter control file for MON.BIN, written by korvaten --new.
; Run it with: korvaten MON.ctl
; Then read the hints file, INCLUDE what you keep, and name what you learn
; (LABEL, COMMENT, INDIRECT or JUMPTABLE, WORD, DATA): see man korvaten.

INPUT   MON.BIN             ; the image: 2048 bytes
OUTPUT  MON.asm             ; the assembler source written
CPU     6811                ; a guess: the family's default: the code from 0x0800 is too short to tell (11 instructions)
LOAD    0800                ; a guess: 5 more of its jumps, calls and pointers land on code or text there than miss, at no other place more than miss
; The image does not end in vectors that point into it when it ends at 0xFFFF;
; LOAD is where its code's jumps and calls land best. Check it against the
; chip's or board's memory map; ENTRY lines say where else its code starts.
INCLUDE hc11-registers.ctl  ; the register block at 0x1000, named
STRINGS                     ; text only where data reads as text; pointer words by name
POINTERS                    ; ldx #NAME: immediates that are addresses by name
XREF                        ; above each label, the places that refer to it
HINTS   MON.hnt             ; where the search for unreached code writes
SYMBOLS MON.sym             ; every label as a LABEL line, to rename
; The source for GNU as (m68hc11-as, Debian's binutils-m68hc1x package);
; remove this line for the as6811 form.
SYNTAX  GNU
