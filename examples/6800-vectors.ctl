; 6800 interrupt vectors 0xFFF8-0xFFFE as INDIRECT lines (also for the 6802 and 6808), for
; images that reach 0xFFFF; with CPU 6800. To use: INCLUDE 6800-vectors.ctl (it is installed
; with the program, so the line works from any directory), or copy these lines into your
; control file. Each vector is written as a .word line, and its target is traced as code and
; named. A vector word outside the loaded image is skipped; a target outside it draws a
; warning and becomes an equate. When several vectors share one handler, the first of their
; lines names it (the reset vector's line stands first, so a reset routine that other vectors
; share is named RESET): move the line with the name you want to the top. Keep an ENTRY line
; for the reset address. Do not LABEL a handler address as well: a target that already has a
; name is not traced through its vector.
INDIRECT FFFE RESET    ; reset
INDIRECT FFF8 IRQ      ; IRQ pin
INDIRECT FFFA SWI      ; software interrupt
INDIRECT FFFC NMI      ; NMI pin
