; register offsets by name: what X and Y hold along the traced paths
INPUT    regs.bin
OUTPUT   regs.asm
LOAD     E000
ENTRY    E000
LABEL    1000 PORTA
LABEL    1022 TMSK1
LABEL    102B BAUD
LABEL    102D SCCR2
LABEL    102E SCSR
LABEL    102F SCDR
POINTERS
XREF
