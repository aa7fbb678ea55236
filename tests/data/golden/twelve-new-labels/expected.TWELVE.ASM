;
;  Veltrana Generated Source Code
;
;  For User Control File: TWELVE.CTL
;           Program File: TWELVE.BIN
;  Disassembly into File: TWELVE.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o TWELVE.ASM
;      aslink -i TWELVE.rel
;      srec_cat TWELVE.ihx -Intel -crop 0xE000 0xE01E -offset -0xE000 -o TWELVE.rebuilt.bin -Binary
;


L0010	=	0x0010
L0020	=	0x0020
L0030	=	0x0030
L0040	=	0x0040
L0050	=	0x0050
L0060	=	0x0060

	.area	CODE1	(ABS)
	.org	0xE000

	brset	*L0010,#0x01,LE018
	brset	*L0020,#0x02,LE019
	brset	*L0030,#0x04,LE01A
	brset	*L0040,#0x08,LE01B
	brset	*L0050,#0x10,LE01C
	brset	*L0060,#0x20,LE01D
LE018:	rts	
LE019:	rts	
LE01A:	rts	
LE01B:	rts	
LE01C:	rts	
LE01D:	rts	
;	.end
