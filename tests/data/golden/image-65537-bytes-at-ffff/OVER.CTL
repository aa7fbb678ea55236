; one byte more than 64 KB, from the top address on
INPUT  OVER.BIN
OUTPUT OVER.ASM
LOAD   FFFF
LABEL  8000 MID
ASCII
