;
;  Veltrana Generated Source Code
;
;  For User Control File: NAMES.CTL
;           Program File: NAMES.BIN
;  Disassembly into File: NAMES.ASM
;
;  Written for GNU as. The image wraps around past 0xFFFF: its bytes from
;  0xFFF2 to 0xFFFF are section .image, linked at 0xFFF2, and those from
;  0x0000 to 0x0022 are section .wrap, linked at 0x0000 and loaded after
;  .image, so that they follow it in the image file. It comes back with
;      m68hc11-as -o NAMES.o NAMES.ASM
;      m68hc11-ld -e 0xFFF2 --section-start .image=0xFFF2 --section-start .wrap=0x0000 -o NAMES.elf NAMES.o
;      m68hc11-objcopy -O binary --change-section-lma .wrap+0x10000 NAMES.elf NAMES.rebuilt.bin
;


X__	=	0x0040
X_	=	0x0041
SP_	=	0x0042
R7_	=	0x0050
R8	=	0x0051
CCR_	=	0x1000
PC_	=	0xFF80

	.section	.image,"ax"		; linked at 0xFFF2

	bsr	.-116		; PC_
	brn	.+5		; 0xFFFB
	ldaa	*X__
	ldaa	CCR_
	beq	.+14		; D_
LFFFD:	nop	
	nop	
	nop	

	.section	.wrap,"ax"		; linked at 0x0000, loaded after .image

	brset	*SP_,#0x80,D_
	.byte	0xF6,0x00,0x42		; ldab	SP_
	ldaa	*L000C
	bra	.-14		; LFFFD
D_:	rts	
IY_	=	.+1
L000C:	cpx	#0x8601
	rts	
L0011	=	.+1
	ldaa	#0xCE
	bra	L0011
	rts	
; 0015: 53,61,79,20,22,68,69,22
	.ascii	"Say \"hi\""
	.word	D_
	.word	R7_
	.word	R8
;	.end
