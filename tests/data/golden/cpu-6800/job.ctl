; a 6800 program at the top of memory, its vectors from the installed snippet
CPU     6800
INPUT   rom.bin
OUTPUT  rom.asm
LOAD    FFA0
INCLUDE 6800-vectors.ctl
LABEL   0082 x      ; a register's name: renamed for as6800
