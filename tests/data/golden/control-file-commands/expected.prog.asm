;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: PROG.BIN
;  Disassembly into File: PROG.ASM
;



	.area	CODE1	(ABS)
	.org	0x2345

START:	nop	
	rts	
; 2347: 48,49
TEXT:	.ascii	'HI'
;	.end
