0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: SKIP.CTL
0000	;           Program File: SKIP.BIN
0000	;  Disassembly into File: SKIP.ASM
0000	;
0000	;  Written for as6811 (ASxxxx).
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for as6811 and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0041	L0041	=	0x0041
F000	LF000	=	0xF000
F000	
C000		.area	CODE1	(ABS)
C000		.org	0xC000
C000	
C000	; C000: 8E,00,FF
C000		lds	#0x00FF
C003	; C003: BD,F0,00
C003		jsr	LF000
C006	; C006: 20,01
C006		bra	LC009
C008	LC009	=	.+1
C008	; C008: 86,CE
C008	LC008:	ldaa	#0xCE
C00A	; C00A: 96,41
C00A		ldaa	*L0041
C00C	; C00C: 26,FA
C00C		bne	LC008
C00E	; C00E: 20,01
C00E		bra	LC011
C010	LC011	=	.+1
C010	; C010: 86,C6
C010	LC010:	ldaa	#0xC6
C012		.byte	0x41
C013	; C013: 26,FB
C013		bne	LC010
C015	; C015: 39
C015		rts	
C016	;	.end
