0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: RUNS.CTL
0000	;           Program File: RUNS.BIN
0000	;  Disassembly into File: RUNS.ASM
0000	;
0000	;  Written for as6811 (ASxxxx).
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for as6811 and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0000	
2000		.area	CODE1	(ABS)
2000		.org	0x2000
2000	
2000		rts	
2001		.byte	0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07
2009		.byte	0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F
2011		.byte	0x10,0x11,0x12,0x13
2015	; 2015: 44,61,74,61,20,61,6E,64
2015	; 201D: 20,74,65,78,74,20,72,75
2015	; 2025: 6E,73,20,61,72,65,20,63
2015	; 202D: 75,74,20,69,6E,74,6F,20
2015	; 2035: 6C,69,6E,65,73,3A,20,66
2015		.ascii	'Data and text runs are cut into lines: f'
203D	; 203D: 6F,72,74,79,20,63,68,61
203D	; 2045: 72,61,63,74,65,72,73,20
203D	; 204D: 6F,66,20,74,65,78,74,20
203D	; 2055: 74,6F,20,61,20,6C,69,6E
203D	; 205D: 65,2C,20,65,69,67,68,74
203D		.ascii	'orty characters of text to a line, eight'
2065	; 2065: 20,62,79,74,65,73,20,6F
2065	; 206D: 66,20,64,61,74,61,2E,20
2065	; 2075: 4F,6B,21,21
2065		.ascii	' bytes of data. Ok!!'
2079		.byte	0x00
207A	; 207A: 41,42
207A		.ascii	'AB'
207C	; A comment on the third character of ABCDEFGH
207C	; 207C: 43,44
207C		.ascii	'CD'
207E	; 207E: 45,46,47,48
207E	TEXT2:	.ascii	'EFGH'
2082		.byte	0xF0,0xF1
2084	DATA2:	.byte	0xF2,0xF3,0xF4,0xF5,0xF6,0xF7,0xF8,0xF9
208C		.byte	0xFA,0xFB
208E	;	.end
