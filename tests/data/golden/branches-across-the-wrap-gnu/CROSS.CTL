; 65,536 bytes at 0000: one section holds the whole address space
INPUT  CROSS.BIN
OUTPUT CROSS.ASM
LOAD   0000
SYNTAX GNU
