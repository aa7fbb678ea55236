;
;  Veltrana Generated Source Code
;
;  For User Control File: REGS.CTL
;           Program File: REGS.BIN
;  Disassembly into File: REGS.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o regs.asm
;      aslink -i regs.rel
;      srec_cat regs.ihx -Intel -crop 0xE000 0xE060 -offset -0xE000 -o regs.rebuilt.bin -Binary
;


L0080	=	0x0080	; <- E008 ldaa
L00FF	=	0x00FF	; <- E000 lds
PORTA	=	0x1000	; <- E011 ldx, E01E ldy, E026 ldx, E02C ldx, E040 ldx
TMSK1	=	0x1022	; <- E022 bset
BAUD	=	0x102B	; <- E017 staa
SCCR2	=	0x102D
SCSR	=	0x102E	; <- E02F brclr
SCDR	=	0x102F	; <- E006 staa
L2000	=	0x2000	; <- E00C ldx

	.area	CODE1	(ABS)
	.org	0xE000

; <- E033 bra
LE000:	lds	#L00FF
	jsr	LE040
	staa	SCDR-PORTA,x
	ldaa	*L0080
	beq	LE00F
	ldx	#L2000
; <- E00A beq
LE00F:	staa	0x2D,x
	ldx	#PORTA
	jsr	LE044
	staa	BAUD-PORTA,x
	jsr	LE04A
	staa	0x2B,x
	ldy	#PORTA
	bset	TMSK1-PORTA,y,#0x40
	ldx	#PORTA
	inx	
	staa	0x2D,x
	ldx	#PORTA
; <- E02F brclr
LE02F:	brclr	SCSR-PORTA,x,#0x80,LE02F
	bra	LE000
	.byte	0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01
	.byte	0x01,0x01,0x01
; <- E003 jsr
LE040:	ldx	#PORTA
	rts	
; <- E014 jsr
LE044:	ldaa	#0x05
; <- E047 bne
LE046:	deca	
	bne	LE046
	rts	
; <- E019 jsr
LE04A:	tsta	
	beq	LE050
	ldx	#0x0000
; <- E04B beq
LE050:	rts	
	.byte	0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01
	.byte	0x01,0x01,0x01,0x01,0x01,0x01,0x01
;	.end
