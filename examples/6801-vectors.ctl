; 6801 interrupt vectors 0xFFF0-0xFFFE as INDIRECT lines (also for the 6803, the HD6301 and
; the HD6303), for images that reach 0xFFFF; with CPU 6801 or CPU 6301. To use: INCLUDE
; 6801-vectors.ctl (it is installed with the program, so the line works from any directory),
; or copy these lines into your control file. Each vector is written as a .word line, and its
; target is traced as code and named. A vector word outside the loaded image is skipped; a
; target outside it draws a warning and becomes an equate. When several vectors share one
; handler, the first of their lines names it (the reset vector's line stands first, so a
; reset routine that other vectors share is named RESET): move the line with the name you
; want to the top. Keep an ENTRY line for the reset address. Do not LABEL a handler address
; as well: a target that already has a name is not traced through its vector. The HD6301 also
; has the trap of an undefined opcode at 0xFFEE: add "INDIRECT FFEE TRAP" for it. The names
; are those of the interrupt sources in the data book; they do not clash with the register
; names of 6801-registers.ctl.
INDIRECT FFFE RESET    ; reset
INDIRECT FFF0 SCI      ; serial communications interface
INDIRECT FFF2 TOF      ; timer overflow
INDIRECT FFF4 OCF      ; timer output compare
INDIRECT FFF6 ICF      ; timer input capture
INDIRECT FFF8 IRQ      ; IRQ1 pin
INDIRECT FFFA SWI      ; software interrupt
INDIRECT FFFC NMI      ; NMI pin
