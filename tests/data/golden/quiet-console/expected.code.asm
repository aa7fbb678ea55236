;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: CODE.BIN
;  Disassembly into File: CODE.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o code.asm
;      aslink -i code.rel
;      srec_cat code.ihx -Intel -crop 0xE000 0xE00B -offset -0xE000 -o code.rebuilt.bin -Binary
;


L0040	=	0x0040

	.area	CODE1	(ABS)
	.org	0xE000

LE000:	bra	LE000
HANDLR:	ldaa	#0x01
	rts	
LE005:	staa	*L0040
	rts	
	.byte	0x86,0x02,0x39
;	.end
