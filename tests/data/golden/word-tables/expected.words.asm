;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: WORDS.BIN
;  Disassembly into File: WORDS.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o words.asm
;      aslink -i words.rel
;      srec_cat words.ihx -Intel -crop 0xE000 0xE00F -offset -0xE000 -o words.rebuilt.bin -Binary
;



	.area	CODE1	(ABS)
	.org	0xE000

	rts	
	.word	LE006
	.word	OKMSG
	.byte	0x00
; E006: 48,49
LE006:	.ascii	'HI'
	.byte	0x00,0x00
; E00A: 4F,4B
OKMSG:	.ascii	'OK'
	.byte	0x00
	.word	LE006
;	.end
