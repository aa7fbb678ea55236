;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: ROM.BIN
;  Disassembly into File: ROM.ASM
;                    CPU: HD6301
;
;  Written for as6801 (ASxxxx); .hd6303 below selects the HD6303's instructions.
;  It comes back with
;      as6801 -o rom.asm
;      aslink -i rom.rel
;      srec_cat -disable-sequence-warnings rom.ihx -Intel -crop 0xFFC0 0x10000 -offset -0xFFC0 -o rom.rebuilt.bin -Binary
;


DDR1	=	0x0000
DDR2	=	0x0001
PORT1	=	0x0002
PORT2	=	0x0003
DDR3	=	0x0004
DDR4	=	0x0005
PORT3	=	0x0006
PORT4	=	0x0007
TCSR	=	0x0008
FRC	=	0x0009
OCR	=	0x000B
ICR	=	0x000D
P3CSR	=	0x000F
RMCR	=	0x0010
TRCSR	=	0x0011
RDR	=	0x0012
TDR	=	0x0013
RAMCR	=	0x0014
L0033	=	0x0033
L0044	=	0x0044

	.hd6303
	.area	CODE1	(ABS)
	.org	0xFFC0

RESET:	lds	#0x00FF
	aim	#0xFE,*PORT2
	oim	#0x01,*PORT2
	eim	#0x80,*L0033
LFFCC:	tim	#0x40,*TRCSR
	beq	LFFCC
	ldx	#0x0040
	aim	#0xF0,0x02,x
	oim	#0x0F,0x02,x
	eim	#0xFF,0x03,x
	tim	#0x01,0x00,x
	xgdx	
	slp	
	.byte	0xB7,0x00,0x44		; staa	L0044
	bra	RESET
SCI:	rti	
NMI:	.byte	0x8F,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF
	.word	SCI
	.word	SCI
	.word	SCI
	.word	SCI
	.word	SCI
	.word	SCI
	.word	NMI
	.word	RESET
;	.end
