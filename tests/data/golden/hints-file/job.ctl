; a handler no path reaches, a run that falls into traced code, and traced fill
INPUT   hint.bin
OUTPUT  hint.asm
LOAD    E000
ENTRY   E000
ENTRY   E00A
ENTRY   E00B
HINTS   job.hnt
