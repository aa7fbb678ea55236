;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: ROM.BIN
;  Disassembly into File: ROM.ASM
;                    CPU: HD6301
;
;  Written for GNU as: the image is section .image, linked at its load
;  address 0xFFC0. It comes back with
;      m68hc11-as -o rom.o rom.asm
;      m68hc11-ld -e 0xFFC0 --section-start .image=0xFFC0 -o rom.elf rom.o
;      m68hc11-objcopy -O binary rom.elf rom.rebuilt.bin
;  GNU as knows the 68HC11's instructions: those of the HD6301 that it lacks
;  are .byte lines, each with its instruction in a comment.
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

	.section	.image,"ax"		; linked at 0xFFC0

RESET:	lds	#0x00FF
	.byte	0x71,0xFE,0x03		; aim	#0xFE,*PORT2
	.byte	0x72,0x01,0x03		; oim	#0x01,*PORT2
	.byte	0x75,0x80,0x33		; eim	#0x80,*L0033
LFFCC:	.byte	0x7B,0x40,0x11		; tim	#0x40,*TRCSR
	beq	LFFCC
	ldx	#0x0040
	.byte	0x61,0xF0,0x02		; aim	#0xF0,0x02,x
	.byte	0x62,0x0F,0x02		; oim	#0x0F,0x02,x
	.byte	0x65,0xFF,0x03		; eim	#0xFF,0x03,x
	.byte	0x6B,0x01,0x00		; tim	#0x01,0x00,x
	.byte	0x18		; xgdx	
	.byte	0x1A		; slp	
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
