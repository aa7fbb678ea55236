; the program at 0xFF00 for GNU as, with labels that it reads as registers
INPUT    IMAGE.BIN
OUTPUT   IMAGE.ASM
LOAD     FF00
ENTRY    FF00
INDIRECT FFFE RESET
LABEL    0040 X
LABEL    0041 X_
LABEL    1000 ccr
LABEL    FF35 D
ASCII
SYNTAX   GNU
