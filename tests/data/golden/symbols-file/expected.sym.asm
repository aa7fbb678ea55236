;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: SYM.BIN
;  Disassembly into File: SYM.ASM
;


PORTA	=	0x1000

	.area	CODE1	(ABS)
	.org	0xE000

LE000:	ldaa	PORTA
	jsr	LE008
	bra	LE000
LE008:	rts	
;	.end
