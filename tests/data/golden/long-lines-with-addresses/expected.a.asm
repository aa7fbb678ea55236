0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: A-CONTROL-FILE-WHOSE-NAME-MAKES-THE-HEADER-LINE-LONGER-THAN-A-LINE-MAY-BE-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LONGER-AND-LON
0000	;           Program File: A.BIN
0000	;  Disassembly into File: A.ASM
0000	;
0000	;  Written for as6811 (ASxxxx).
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for as6811 and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0000	
E000		.area	CODE1	(ABS)
E000		.org	0xE000
E000	
E000		rts	
E001	;	.end
