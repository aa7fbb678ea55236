; monitor11: serial monitor for a 68HC11E9 board, 8 KB EPROM image at E000-FFFF.
; Source monitor11.s; build-image.sh rebuilds monitor11.bin from it. Disassemble with
;     korvaten named-reset.ctl
; run in this folder, with KORVATEN.OP (from the data folder) beside it.
INPUT   monitor11.bin
OUTPUT  monitor11.asm
LOAD    E000
LABEL   E000 RESET ; no ENTRY line: the reset vector leads here, and the name it has does not stop the trace
ASCII

; the names of the register block at 1000
INCLUDE hc11-registers.ctl

; variables in internal RAM
LABEL   0040 TICKS  ; 10 ms tick count, 16 bits
LABEL   0042 FLAGS  ; echo, tick and swi-frame bits
LABEL   0043 NRESET ; watchdog resets since power-up
LABEL   0044 ADDR   ; argument block: first address
LABEL   0046 ENDAD  ; second address
LABEL   0048 VALUE  ; byte value, digit count
LABEL   004A CRC    ; running CRC-16
LABEL   004C SP     ; stack pointer saved by the swi handler
LABEL   004E COLUMN ; dump column / digit counter
LABEL   004F CMDCH  ; command letter
LABEL   0050 LINBUF ; input line, 32 bytes
LABEL   0070 FRAME  ; copy of the last swi frame, 9 bytes

; routines, named here for reading (tracing finds them through the calls)
LABEL   E008 SETUP
LABEL   E05E PROMPT
LABEL   E0F4 BADARG
LABEL   E267 SKIPSP
LABEL   E273 GETRNG
LABEL   E295 GETHEX
LABEL   E2C4 HEXNIB
LABEL   E2DD UPCASE
LABEL   E2E8 GETLIN
LABEL   E326 CHKESC
LABEL   E337 OUTHEX
LABEL   E346 OUTNIB
LABEL   E356 OUTWRD
LABEL   E362 OUTDEC
LABEL   E380 CRLF
LABEL   E38A SPACE
LABEL   E38F PUTS
LABEL   E39A PUTCH
LABEL   E3AB GETCH

; tables and messages
LABEL   E409 CMDKEY
LABEL   E414 CMDTAB
LABEL   E428 HEXDIG
LABEL   E438 BANNER
LABEL   E56F HELPTX
LABEL   E644 CRCTAB
LABEL   E535 SWIMSG
LABEL   E558 ILLMSG
LABEL   E844 MSGTAB
WORD    E844 4      ; MSGTAB: where the banner, the help and the trap messages lie

; notes for the reader of the source
COMMENT E000 Reset: count the watchdog resets, then set up the chip and the SCI.
COMMENT E414 One handler per letter of CMDKEY, in the same order.

; interrupt vectors; the unused ones share the handler NOINT
INDIRECT FFD6 NOINT  ; -> E408 SCI
INDIRECT FFD8 NOINT  ; -> E408 SPI
INDIRECT FFDA NOINT  ; -> E408 pulse accumulator input edge
INDIRECT FFDC NOINT  ; -> E408 pulse accumulator overflow
INDIRECT FFDE NOINT  ; -> E408 timer overflow
INDIRECT FFE0 NOINT  ; -> E408 output compare 5
INDIRECT FFE2 NOINT  ; -> E408 output compare 4
INDIRECT FFE4 NOINT  ; -> E408 output compare 3
INDIRECT FFE6 TICKIN ; -> E3C1 output compare 2: the 10 ms tick
INDIRECT FFE8 NOINT  ; -> E408 output compare 1
INDIRECT FFEA NOINT  ; -> E408 input capture 3
INDIRECT FFEC NOINT  ; -> E408 input capture 2
INDIRECT FFEE NOINT  ; -> E408 input capture 1
INDIRECT FFF0 NOINT  ; -> E408 real-time interrupt
INDIRECT FFF2 NOINT  ; -> E408 IRQ
INDIRECT FFF4 NOINT  ; -> E408 XIRQ
INDIRECT FFF6 SWIIN  ; -> E3D7 SWI
INDIRECT FFF8 ILLIN  ; -> E3FB illegal opcode
INDIRECT FFFA COPIN  ; -> E005 COP watchdog
INDIRECT FFFC RESET  ; -> E000 clock monitor
INDIRECT FFFE RESET  ; -> E000 reset

; command table: one handler word per letter of CMDKEY
INDIRECT E414 DUMP   ; -> E099 D
INDIRECT E416 MODIFY ; -> E0FA M
INDIRECT E418 FILL   ; -> E14C F
INDIRECT E41A CRCCMD ; -> E172 C
INDIRECT E41C CALL   ; -> E1B4 G
INDIRECT E41E SHOWRG ; -> E1C7 R
INDIRECT E420 UPTIME ; -> E23C T
INDIRECT E422 LEDTGL ; -> E24E L
INDIRECT E424 HELP   ; -> E261 H
INDIRECT E426 HELP   ; -> E261 ?
