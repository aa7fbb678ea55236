;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: INC.BIN
;  Disassembly into File: INC.ASM
;


COUNT	=	0x0040
PORTA	=	0x1000

	.area	CODE1	(ABS)
	.org	0xE000

START:	ldaa	PORTA
	staa	*COUNT
	bra	START
;	.end
