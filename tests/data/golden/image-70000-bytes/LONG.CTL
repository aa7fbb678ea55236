; 70,000 bytes at 0000: the last 0x1170 bytes land on the first ones again
INPUT  LONG.BIN
OUTPUT LONG.ASM
LABEL  0003 HERE
