; which 16-bit immediates are addresses: ranges, without POINTERS
INPUT    IMM.BIN
OUTPUT   IMM.ASM
LOAD     E000
ENTRY    E000
ADDRESS  E000 9
CONSTANT E000 3
