;
;  Veltrana Generated Source Code
;
;  For User Control File: MID.CTL
;           Program File: MID.BIN
;  Disassembly into File: MID.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o MID.ASM
;      aslink -i MID.rel
;      srec_cat MID.ihx -Intel -crop 0xE000 0xE019 -offset -0xE000 -o MID.rebuilt.bin -Binary
;


L20FD	=	0x20FD

	.area	CODE1	(ABS)
	.org	0xE000

	ldaa	#0x01
LE003	=	.+1
	cpx	#0x2003
	rts	
	.byte	0x01,0x01
LE008:	ldaa	#0x02
	rts	
	.byte	0x00,0x00,0x00,0x00,0x00
	jsr	LE003
	rts	
LE015	=	.+1
LE014:	bra	LE014
	bra	LE015
	rts	
;	.end
