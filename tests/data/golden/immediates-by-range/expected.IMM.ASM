;
;  Veltrana Generated Source Code
;
;  For User Control File: IMM.CTL
;           Program File: IMM.BIN
;  Disassembly into File: IMM.ASM
;



	.area	CODE1	(ABS)
	.org	0xE000

	ldx	#0xE010
	ldx	#LE010
	ldd	#LE010
	ldx	#0xE010
	cpx	#0xE010
	rts	
LE010:	.byte	0x00
;	.end
