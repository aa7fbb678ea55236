;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: PROG.BIN
;  Disassembly into File: PROG.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o prog.asm
;      aslink -i prog.rel
;      srec_cat prog.ihx -Intel -crop 0xE000 0xE010 -offset -0xE000 -o prog.rebuilt.bin -Binary
;


L5000	=	0x5000
OUTV	=	0x6000

	.area	CODE1	(ABS)
	.org	0xE000

	jsr	L5000
	jmp	LE008
DATAV:	.byte	0x20,0xFE
LE008:	jsr	L5000
	rts	
	.word	DATAV
	.word	OUTV
;	.end
