;
;  Veltrana Generated Source Code
;
;  For User Control File: SAMPLE.CTL
;           Program File: SAMPLE.BIN
;  Disassembly into File: SAMPLE.ASM
;


SP	=	0x0040
X	=	0x0042
PORTA	=	0x1000
LBFF0	=	0xBFF0

	.area	CODE1	(ABS)
	.org	0xC000

START:	lds	#0x00FF
	sts	*SP
	ldx	X
	ldaa	PORTA
LC00B:	brset	*SP,#0x80,LC00B
	cpd	0x05,y
	ldy	0x02,x
	bset	0x2E,y,#0x20
	bne	LC01A
	jsr	LC01F
	ldx	#0x8601
	bra	LBFF0
	jsr	LE000
	jmp	0x00,x		; Undetermined Branch Address
	???	
	ldx	LC037
	.ascii	'Say "hi"'
	.byte	0x27,0x00
	.word	START
	.word	LC00B
	rts	
;	.end
