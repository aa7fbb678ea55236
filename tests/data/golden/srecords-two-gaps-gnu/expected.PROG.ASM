;
;  Veltrana Generated Source Code
;
;  For User Control File: PROG.CTL
;           Program File: PROG.S19
;  Disassembly into File: PROG.ASM
;
;  Written for GNU as: each of the image's 3 segments is a section of its own
;  (.image, .image2, ...), linked at the segment's address. It comes back with
;      m68hc11-as -o PROG.o PROG.ASM
;      m68hc11-ld -e 0xE000 --section-start .image=0xE000 --section-start .image2=0xE010 --section-start .image3=0xFFFE -o PROG.elf PROG.o
;      m68hc11-objcopy -O srec PROG.elf PROG.rebuilt.s19
;


LE00C	=	0xE00C

	.section	.image,"ax"		; linked at 0xE000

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

	.section	.image2,"ax"		; linked at 0xE010

; E010: 86,41
LE010:	ldaa	#0x41
; E012: 27,04
	beq	LE018
; E014: 26,EA
	bne	.-22		; RESET
; E016: 20,F8
	bra	LE010
; E018: 39
LE018:	rts	
; E019: 48,49,21
	.ascii	"HI!"
	.byte	0x00

	.section	.image3,"ax"		; linked at 0xFFFE

; FFFE: E0,00
	.word	RESET
;	.end
