; a handler no path reaches, a run that falls into traced code, and erased memory, traced zeros
INPUT   hint.bin
OUTPUT  hint.asm
LOAD    E000
ENTRY   E000
ENTRY   E00A
ENTRY   E00B
ENTRY   E012
HINTS   job.hnt
