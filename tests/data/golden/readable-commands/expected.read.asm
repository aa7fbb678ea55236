;
;  Veltrana Generated Source Code
;
;  For User Control File: READ.CTL
;           Program File: READ.BIN
;  Disassembly into File: READ.ASM
;
;  Written for as6811 (ASxxxx).
;  It comes back with
;      as6811 -o read.asm
;      aslink -i read.rel
;      srec_cat read.ihx -Intel -crop 0xE000 0xE074 -offset -0xE000 -o read.rebuilt.bin -Binary
;


L0050	=	0x0050	; <- E011 ldaa, E040 ldaa
L00FF	=	0x00FF	; <- E000 lds
L0203	=	0x0203	; <- E072 .word
PORTA	=	0x1000	; <- E006 ldy, E036 staa, E046 staa
LBDE0	=	0xBDE0	; <- E04B ldx

	.area	CODE1	(ABS)
	.org	0xE000

; E000: 8E,00,FF
	lds	#L00FF
; E003: CE,E0,60
	ldx	#LE060
; E006: 18,CE,10,00
	ldy	#PORTA
; E00A: CC,E0,70
	ldd	#LE070
; E00D: 8C,E0,60
	cpx	#0xE060
; <- E013 bne
LE011	=	.+1
; E010: 8C,96,50
	cpx	#0x9650
; E013: 26,FC
	bne	LE011
; E015: BD,E0,40
	jsr	PRINTSTRING
; E018: BD,E0,44
	jsr	PRINTSTAR
; E01B: BD,E0,40
	jsr	PRINTSTRING
; E01E: BD,E0,40
	jsr	PRINTSTRING
; E021: BD,E0,40
	jsr	PRINTSTRING
; E024: BD,E0,40
	jsr	PRINTSTRING
; E027: BD,E0,40
	jsr	PRINTSTRING
; E02A: BD,E0,40
	jsr	PRINTSTRING
; E02D: BD,E0,40
	jsr	PRINTSTRING
; E030: BD,E0,40
	jsr	PRINTSTRING
; E033: BD,E0,40
	jsr	PRINTSTRING
; E036: B7,10,00
	staa	PORTA
; <- E04C jsr
; E039: 6E,00
LE039:	jmp	0x00,x		; Undetermined Branch Address
	.byte	0x01,0x01,0x01,0x01,0x01
; print the string at X
; <- E015 jsr, E01B jsr, E01E jsr, E021 jsr, E024 jsr, E027 jsr, E02A jsr, E02D jsr, +3 more
; E040: 96,50
PRINTSTRING:	ldaa	*L0050
; E042: 20,02
	bra	LE046
; <- E018 jsr, E054 .word
; E044: 86,2A
PRINTSTAR:	ldaa	#0x2A
; <- E042 bra
; E046: B7,10,00
LE046:	staa	PORTA
; E049: 39
	rts	
; <- E04A bra
; E04A: 20,FE
LE04A:	bra	LE04A
; E04C: BD,E0,39
	jsr	LE039
	.byte	0x00,0x41
; E051: E0,40
	.word	PRINTSTRING
	.byte	0x42
; E054: E0,44
	.word	PRINTSTAR
	.byte	0x43
; E057: E0,5F
	.word	A_NAME_LONGER_THAN_THIRTY_ONE_C
	.byte	0x00
; E05A: E0,60
	.word	LE060
	.byte	0x00
; E05D: E0,70
	.word	LE070
; <- E057 .word
; E05F: 39
A_NAME_LONGER_THAN_THIRTY_ONE_C:	rts	
; <- E003 ldx, E05A .word
LE060:	.byte	0x48,0x49,0x00
; E063: 8E,E0,70
	lds	#LE070
; E066: 39
	rts	
	.byte	0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00
	.byte	0x00
; <- E00A ldd, E05D .word, E063 lds
LE070:	.byte	0x00,0x01
; E072: 02,03
	.word	L0203
;	.end
