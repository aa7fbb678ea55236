; branch.bin: relative branches to constants (see branch.s)
INPUT    branch.bin
OUTPUT   branch.asm
LOAD     C000
ENTRY    C000
