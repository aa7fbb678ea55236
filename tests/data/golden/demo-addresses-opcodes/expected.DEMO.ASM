0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: DEMO.CTL
0000	;           Program File: DEMO.BIN
0000	;  Disassembly into File: DEMO.ASM
0000	;
0000	;  Written for as6811 (ASxxxx).
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for as6811 and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0040	L0040	=	0x0040
1000	PORTA	=	0x1000
1000	
E000		.area	CODE1	(ABS)
E000		.org	0xE000
E000	
E000	; E000: 8E,00,FF
E000	RESET:	lds	#0x00FF
E003	; E003: 96,40
E003	LE003:	ldaa	*L0040
E005	; E005: 12,40,80,FA
E005		brset	*L0040,#0x80,LE003
E009	; E009: 6E,00
E009		jmp	0x00,x		; Undetermined Branch Address
E00B	; E00B: 48,45,4C,4C,4F
E00B		.ascii	'HELLO'
E010		.byte	0x00,0x01,0x02
E013	; E013: E0,00
E013		.word	RESET
E015	;	.end
