;
;  Veltrana Generated Source Code
;
;  For User Control File: BANKS.CTL
;           Program File: BANKS.HEX
;  Disassembly into File: BANKS.ASM
;
;  Written for GNU as: the image is section .image, linked at its
;  address 0x8000. It comes back with
;      m68hc11-as -o BANKS.o BANKS.ASM
;      m68hc11-ld -e 0x8000 --section-start .image=0x8000 -o BANKS.elf BANKS.o
;      m68hc11-objcopy -O ihex BANKS.elf BANKS.rebuilt.hex
;



	.section	.image,"ax"		; linked at 0x8000

L8000:	ldx	#0x8008
	jsr	0x00,x		; Undetermined Branch Address
	jmp	L8000
	.byte	0x39,0x22,0x22,0x22,0x22,0x22,0x22,0x22
;	.end
