;
;  Veltrana Generated Source Code
;
;  For User Control File: TABLE.CTL
;           Program File: TABLE.BIN
;  Disassembly into File: TABLE.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o TABLE.ASM
;      aslink -i TABLE.rel
;      srec_cat TABLE.ihx -Intel -crop 0xE000 0xE00E -offset -0xE000 -o TABLE.rebuilt.bin -Binary
;


FOURTH	=	0x0203

	.area	CODE1	(ABS)
	.org	0xE000

; E000: 01
FIRST:	nop	
; E001: 39
	rts	
; E002: 01
THIRD:	nop	
; E003: 39
	rts	
; E004: 39
USER:	rts	
; E005: E0,00
	.word	FIRST
; E007: E0,04
	.word	USER
; E009: E0,02
	.word	THIRD
; E00B: 03,00
	.word	0x0300
	.byte	0x12
;	.end
