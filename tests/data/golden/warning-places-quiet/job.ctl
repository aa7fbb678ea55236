INPUT    prog.bin
OUTPUT   prog.asm
LOAD     E000
ENTRY    E000
ENTRY    F000       ; outside the image
ENTRY    E006       ; inside the data range
DATA     E006 2
INDIRECT E00C DATAV ; its target is in the data range
INDIRECT E00E OUTV  ; its target is outside the image
