;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: WRAP.BIN
;  Disassembly into File: WRAP.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o wrap.asm
;      aslink -i wrap.rel
;      srec_cat -disable-sequence-warnings wrap.ihx -Intel -crop 0xFFF0 0x10000 -offset -0xFFF0 wrap.ihx -Intel -crop 0x0000 0x0010 -offset 0x0010 -o wrap.rebuilt.bin -Binary
;


COUNT	=	0x0040
L0101	=	0x0101

	.area	CODE1	(ABS)
	.org	0xFFF0

	.word	L0101
	.byte	0x01,0x01,0x01,0x01,0x01,0x01
; Message pointers.
	.word	MSG
	.word	TABLE
	.byte	0x00,0x00
	.word	RESET
; Reset lands here, after the wrap.
RESET:	ldaa	*COUNT
	.byte	0xBD,0x00,0x08		; jsr	TABLE
	bra	RESET
	.byte	0x00
TABLE:	.byte	0x41,0x42,0x43,0x44
MSG:	.byte	0x48,0x49,0x00,0x00
;	.end
