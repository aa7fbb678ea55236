; A starter control file for ROM.BIN, written by korvaten --new.
; Run it with: korvaten ROM.ctl
; Then read the hints file, INCLUDE what you keep, and name what you learn
; (LABEL, COMMENT, INDIRECT or JUMPTABLE, WORD, DATA): see man korvaten.

INPUT   ROM.BIN             ; the image: 256 bytes
OUTPUT  ROM.asm             ; the assembler source written
CPU     6800                ; its vectors are the 6800's; 3 instructions traced
LOAD    FF00                ; ends at 0xFFFF: 4 of its 4 vectors lead into it
INCLUDE 6800-vectors.ctl    ; the 4 interrupt vectors: traced and named
STRINGS                     ; text only where data reads as text; pointer words by name
POINTERS                    ; ldx #NAME: immediates that are addresses by name
XREF                        ; above each label, the places that refer to it
HINTS   ROM.hnt             ; where the search for unreached code writes
SYMBOLS ROM.sym             ; every label as a LABEL line, to rename
; The source for GNU as (m68hc11-as, Debian's binutils-m68hc1x package);
; remove this line for the as6800 form.
SYNTAX  GNU

; Code that no path from the vectors or entry points reaches, as the search
; for unreached code (HINTS) found it when korvaten --new ran this job; each
; line says why. Remove a line you find wrong, or all of them to trace from
; the vectors and entry points alone.
CODE    FF05                ; 3 instructions ending in rts, after the rts at FF04
