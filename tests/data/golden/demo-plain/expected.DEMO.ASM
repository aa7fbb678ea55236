;
;  Veltrana Generated Source Code
;
;  For User Control File: DEMO.CTL
;           Program File: DEMO.BIN
;  Disassembly into File: DEMO.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o DEMO.ASM
;      aslink -i DEMO.rel
;      srec_cat DEMO.ihx -Intel -crop 0xE000 0xE015 -offset -0xE000 -o DEMO.rebuilt.bin -Binary
;


L0040	=	0x0040
PORTA	=	0x1000

	.area	CODE1	(ABS)
	.org	0xE000

RESET:	lds	#0x00FF
LE003:	ldaa	*L0040
	brset	*L0040,#0x80,LE003
	jmp	0x00,x		; Undetermined Branch Address
; E00B: 48,45,4C,4C,4F
	.ascii	'HELLO'
	.byte	0x00,0x01,0x02
	.word	RESET
;	.end
