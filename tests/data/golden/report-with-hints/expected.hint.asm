0000	;
0000	;  Veltrana Generated Source Code
0000	;
0000	;  For User Control File: JOB.CTL
0000	;           Program File: HINT.BIN
0000	;  Disassembly into File: HINT.ASM
0000	;
0000	;  For reading: no assembler reads the address column that ADDRESSES writes.
0000	;  Without ADDRESSES the source is for GNU as and reassembles to the image; its
0000	;  header then gives the commands.
0000	;
0000	
0000	
0000	
E000		.section	.image,"ax"		; linked at 0xE000
E000	
E000	LE000:	bra	LE000
E002		.byte	0x86,0x01,0x97,0x40,0x39,0x01,0x01,0x01
E00A		rts	
E00B		swi	
E00C		.byte	0xFF,0xFF,0xFF,0xFF,0xFF,0xFF
E012		brset	0x00,x,#0x00,LE016
E016	LE016:	rts	
E017	;	.end
