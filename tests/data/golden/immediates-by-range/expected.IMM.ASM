;
;  Veltrana Generated Source Code
;
;  For User Control File: IMM.CTL
;           Program File: IMM.BIN
;  Disassembly into File: IMM.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o IMM.ASM
;      aslink -i IMM.rel
;      srec_cat IMM.ihx -Intel -crop 0xE000 0xE011 -offset -0xE000 -o IMM.rebuilt.bin -Binary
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
