0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: TOP.CTL
0000	;           Program File: TOP.BIN
0000	;  Disassembly into File: TOP.ASM
0000	;
0000	;  Written for as6811 (ASxxxx).
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for as6811 and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0000	ZERO	=	0x0000
0040	L0040	=	0x0040
0050	L0050	=	0x0050
1000	PORTA	=	0x1000
FFDF	BELOW	=	0xFFDF
FFDF	
FFE0		.area	CODE1	(ABS)
FFE0		.org	0xFFE0
FFE0	
FFE0	; FFE0: B6,10,00
FFE0	START:	ldaa	PORTA
FFE3	; FFE3: 97,50
FFE3		staa	*L0050
FFE5	; FFE5: 7E,FF,E0
FFE5		jmp	START
FFE8		.byte	0x00
FFE9	LFFE9:	.byte	0x00
FFEA	; FFEA: 54,6F,70,20,6F,66,20,6D
FFEA	; FFF2: 65,6D,6F,72,79,20,72,65
FFEA	; FFFA: 61,63,68,65,64,21
FFEA		.ascii	'Top of memory reached!'
0000	;	.end
