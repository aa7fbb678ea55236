;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: DISPATCH.BIN
;  Disassembly into File: DISPATCH.ASM
;                    CPU: HD6301
;
;  Written for as6801 (ASxxxx); .hd6303 below selects the HD6303's instructions.
;  It comes back with
;      as6801 -o dispatch.asm
;      aslink -i dispatch.rel
;      srec_cat dispatch.ihx -Intel -crop 0xE000 0xE027 -offset -0xE000 -o dispatch.rebuilt.bin -Binary
;



	.hd6303
	.area	CODE1	(ABS)
	.org	0xE000

	ldab	#0x02
	andb	#0x03
	lslb	
	ldx	#0xE010
	abx	
	ldd	0x00,x
	xgdx	
	jmp	0x00,x		; Undetermined Branch Address
	.byte	0x00,0x00,0xE0,0x18,0xE0,0x1C,0xE0,0x20
	.byte	0xE0,0x24,0x86,0x01,0x39,0x00,0x86,0x02
	.byte	0x39,0x00,0x86,0x03,0x39,0x00,0x86,0x04
	.byte	0x39
;	.end
