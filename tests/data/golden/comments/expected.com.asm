0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: JOB.CTL
0000	;           Program File: COM.BIN
0000	;  Disassembly into File: COM.ASM
0000	;
0000	;  Written for as6811 (ASxxxx).
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for as6811 and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0000	; The counter, outside the image: before its equate.
0040	L0040	=	0x0040
0040	
C000		.area	CODE1	(ABS)
C000		.org	0xC000
C000	
C000	; Reads the counter.
C000	; A second comment at one address, blanks dropped, Case Kept.
C000	; C000: 96,40
C000		ldaa	*L0040
C002	; The label inside the cpx: this comes before the cpx line.
C002	LC003	=	.+1
C002	; C002: 8C,86,02
C002		cpx	#0x8602
C005	; A tab before the text is no part of it.
C005	; C005: 20,FC
C005		bra	LC003
C007	;
C007		.byte	0x01,0x02,0x03
C00A	; Starts a new data line.
C00A		.byte	0x04,0x05,0x06,0x07,0x08
C00F	;	.end
