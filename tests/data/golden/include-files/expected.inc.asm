;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: INC.BIN
;  Disassembly into File: INC.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o inc.asm
;      aslink -i inc.rel
;      srec_cat inc.ihx -Intel -crop 0xE000 0xE007 -offset -0xE000 -o inc.rebuilt.bin -Binary
;


COUNT	=	0x0040
PORTA	=	0x1000

	.area	CODE1	(ABS)
	.org	0xE000

START:	ldaa	PORTA
	staa	*COUNT
	bra	START
;	.end
