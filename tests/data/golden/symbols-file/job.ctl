; every label, written back as LABEL lines
INPUT   sym.bin
OUTPUT  sym.asm
LOAD    E000
ENTRY   E000
LABEL   1000 PORTA
SYMBOLS Labels.ctl
