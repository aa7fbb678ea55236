; a handler no path reaches, a run into traced code, erased memory, traced zeros, and the page
INPUT   hint.bin
OUTPUT  hint.asm
LOAD    E000
ENTRY   E000
ENTRY   E00A
ENTRY   E00B
ENTRY   E012
HINTS   job.hnt
SYNTAX  GNU
ADDRESSES
REPORT  job.html
