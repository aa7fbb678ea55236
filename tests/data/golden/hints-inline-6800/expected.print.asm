;
;  Veltrana Generated Source Code
;
;  For User Control File: JOB.CTL
;           Program File: PRINT.BIN
;  Disassembly into File: PRINT.ASM
;                    CPU: 6800
;
;  Written for as6800 (ASxxxx).
;  It comes back with
;      as6800 -o print.asm
;      aslink -i print.rel
;      srec_cat print.ihx -Intel -crop 0xC000 0xC029 -offset -0xC000 -o print.rebuilt.bin -Binary
;


L0010	=	0x0010

	.area	CODE1	(ABS)
	.org	0xC000

	jsr	LC014
	.ascii	'HI'
	.byte	0x00
	jsr	LC014
	.ascii	'OK'
	.byte	0x00
LC00C:	bra	LC00C
	.byte	0xFF,0xFF,0xFF,0xFF,0xFF,0xFF
LC014:	tsx	
	ldx	0x00,x
LC017:	ldaa	0x00,x
	beq	LC021
	jsr	LC026
	inx	
	bra	LC017
LC021:	inx	
	ins	
	ins	
	jmp	0x00,x		; Undetermined Branch Address
LC026:	staa	*L0010
	rts	
;	.end
