; a control file name of 240 characters: its header line is cut
INPUT  a.bin
OUTPUT a.asm
LOAD   E000
ADDRESSES
