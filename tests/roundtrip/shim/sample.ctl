; control file of the hand-written sample.asm (the image is sample.hex)
INPUT  SAMPLE.BIN
OUTPUT SAMPLE.ASM
LOAD   C000
LABEL  C000 START
LABEL  0040 SP
LABEL  0042 X
LABEL  1000 PORTA
