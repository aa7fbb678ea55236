;
;  Veltrana Generated Source Code
;
;  For User Control File: NINE.CTL
;           Program File: NINE.BIN
;  Disassembly into File: NINE.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o NINE.ASM
;      aslink -i NINE.rel
;      srec_cat NINE.ihx -Intel -crop 0xD000 0xD024 -offset -0xD000 -o NINE.rebuilt.bin -Binary
;


L0000	=	0x0000
L0001	=	0x0001
L0010	=	0x0010
L0020	=	0x0020
ZPTOP	=	0x00FF
PAGE1	=	0x0100
PORTA	=	0x1000
L1004	=	0x1004
L1008	=	0x1008

	.area	CODE1	(ABS)
	.org	0xD000

LD000:	ldaa	*L0000
	ldab	*L0001
	staa	PORTA
	stab	L1004
	.byte	0xFE,0x00,0x10		; ldx	L0010
	jsr	LD013
	jmp	LD000
LD013:	stx	*L0020
	bsr	LD01A
	bne	LD01A
	rts	
LD01A:	clr	L1008
	.byte	0xFE,0x00,0xFF		; ldx	ZPTOP
	ldx	PAGE1
	rts	
;	.end
