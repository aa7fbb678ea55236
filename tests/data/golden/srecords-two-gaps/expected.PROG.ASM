;
;  Veltrana Generated Source Code
;
;  For User Control File: PROG.CTL
;           Program File: PROG.S19
;  Disassembly into File: PROG.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o PROG.ASM
;      aslink -i PROG.rel
;      srec_cat PROG.ihx -Intel -o PROG.rebuilt.s19 -Motorola
;


LE00C	=	0xE00C

	.area	CODE1	(ABS)
	.org	0xE000

; E000: 8E,00,FF
RESET:	lds	#0x00FF
; E003: BD,E0,10
	jsr	LE010
; E006: BD,E0,0C
	jsr	LE00C
; E009: 01
	nop	
; E00A: B6,E0
	.byte	0xB6,0xE0		; ldaa	RESET

	.org	0xE010

; E010: 86,41
LE010:	ldaa	#0x41
; E012: 27,04
	beq	LE018
; E014: 26,EA
	bne	RESET
; E016: 20,F8
	bra	LE010
; E018: 39
LE018:	rts	
; E019: 48,49,21
	.ascii	'HI!'
	.byte	0x00

	.org	0xFFFE

; FFFE: E0,00
	.word	RESET
;	.end
