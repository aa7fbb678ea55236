0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: PAST.CTL
0000	;           Program File: PAST.BIN
0000	;  Disassembly into File: PAST.ASM
0000	;
0000	;  Written for as6811 (ASxxxx).
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for as6811 and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0040	L0040	=	0x0040
E005	LE005	=	0xE005
E005	
E000		.area	CODE1	(ABS)
E000		.org	0xE000
E000	
E000	; E000: 01
E000		nop	
E001	; E001: 12,40
E001		brset	*L0040,#0x00,LE005
E005	;	.end
