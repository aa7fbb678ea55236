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
;      srec_cat prog.ihx -Intel -crop 0x2345 0x2349 -offset -0x2345 -o prog.rebuilt.bin -Binary
;



	.area	CODE1	(ABS)
	.org	0x2345

START:	nop	
	rts	
; 2347: 48,49
TEXT:	.ascii	'HI'
;	.end
