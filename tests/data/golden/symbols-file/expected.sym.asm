;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: SYM.BIN
;  Disassembly into File: SYM.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o sym.asm
;      aslink -i sym.rel
;      srec_cat sym.ihx -Intel -crop 0xE000 0xE009 -offset -0xE000 -o sym.rebuilt.bin -Binary
;


PORTA	=	0x1000

	.area	CODE1	(ABS)
	.org	0xE000

LE000:	ldaa	PORTA
	jsr	LE008
	bra	LE000
LE008:	rts	
;	.end
