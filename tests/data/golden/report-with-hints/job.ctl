; a handler no path reaches, a run into traced code, traced fill, and the page
INPUT   hint.bin
OUTPUT  hint.asm
LOAD    E000
ENTRY   E000
ENTRY   E00A
ENTRY   E00B
HINTS   job.hnt
SYNTAX  GNU
ADDRESSES
REPORT  job.html
