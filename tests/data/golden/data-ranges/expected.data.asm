;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: DATA.BIN
;  Disassembly into File: DATA.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o data.asm
;      aslink -i data.rel
;      srec_cat data.ihx -Intel -crop 0xE000 0xE014 -offset -0xE000 -o data.rebuilt.bin -Binary
;



	.area	CODE1	(ABS)
	.org	0xE000

	ldaa	#0x41
	jsr	LE008
	jmp	LE00C
; E008: 48,45
LE008:	.ascii	'HE'
; E00A: 4C,4C
VEC:	.ascii	'LL'
LE00C:	nop	
	nop	
; E00E: 39
	.ascii	'9'
	.word	VEC
	nop	
	.byte	0x86
; E013: 41
	.ascii	'A'
;	.end
