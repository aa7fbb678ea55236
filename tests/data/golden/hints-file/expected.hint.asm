;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: HINT.BIN
;  Disassembly into File: HINT.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o hint.asm
;      aslink -i hint.rel
;      srec_cat hint.ihx -Intel -crop 0xE000 0xE017 -offset -0xE000 -o hint.rebuilt.bin -Binary
;



	.area	CODE1	(ABS)
	.org	0xE000

LE000:	bra	LE000
	.byte	0x86,0x01,0x97,0x40,0x39,0x01,0x01,0x01
	rts	
	swi	
	.byte	0xFF,0xFF,0xFF,0xFF,0xFF,0xFF
	brset	0x00,x,#0x00,LE016
LE016:	rts	
;	.end
