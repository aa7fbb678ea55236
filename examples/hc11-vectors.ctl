; 68HC11 interrupt vectors 0xFFD6-0xFFFE as INDIRECT lines, for images that reach 0xFFFF. To
; use: INCLUDE hc11-vectors.ctl (it is installed with the program, so the line works from any
; directory), or copy these lines into your control file. Each vector is written as a .word
; line, and its target is traced as code and named. A vector word outside the loaded image is
; skipped; a target outside it (a jump table in RAM, say) draws a warning and becomes an
; equate. When several vectors share one handler, the first of their lines names it (the
; reset vector's line stands first, so a reset routine that other vectors share is named
; RESET): move the line with the name you want to the top, or give the lines of the unused
; vectors one name (NOINT). A handler that a LABEL line names keeps that name and is traced
; all the same. The names are those of the interrupt sources in the data book, cut to six
; characters; they do not clash with the register names of hc11-registers.ctl.
INDIRECT FFFE RESET    ; reset
INDIRECT FFD6 SCII     ; SCI serial system
INDIRECT FFD8 SPII     ; SPI serial transfer complete
INDIRECT FFDA PAII     ; pulse accumulator input edge
INDIRECT FFDC PAOVI    ; pulse accumulator overflow
INDIRECT FFDE TOI      ; timer overflow
INDIRECT FFE0 I4O5I    ; timer input capture 4 / output compare 5
INDIRECT FFE2 OC4I     ; timer output compare 4
INDIRECT FFE4 OC3I     ; timer output compare 3
INDIRECT FFE6 OC2I     ; timer output compare 2
INDIRECT FFE8 OC1I     ; timer output compare 1
INDIRECT FFEA IC3I     ; timer input capture 3
INDIRECT FFEC IC2I     ; timer input capture 2
INDIRECT FFEE IC1I     ; timer input capture 1
INDIRECT FFF0 RTII     ; real-time interrupt
INDIRECT FFF2 IRQ      ; IRQ pin (or parallel I/O)
INDIRECT FFF4 XIRQ     ; XIRQ pin
INDIRECT FFF6 SWI      ; software interrupt
INDIRECT FFF8 ILLOP    ; illegal opcode trap
INDIRECT FFFA COPF     ; COP watchdog failure
INDIRECT FFFC CMF      ; clock monitor failure
