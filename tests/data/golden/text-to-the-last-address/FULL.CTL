; 65,536 bytes at 0000: text at both ends of the address space
INPUT  FULL.BIN
OUTPUT FULL.ASM
LOAD   0000
ENTRY  FFE0
ASCII
