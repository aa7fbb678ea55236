; an HD6301 program at the top of memory, with the installed snippets
CPU     6301
INPUT   rom.bin
OUTPUT  rom.asm
LOAD    FFC0
INCLUDE 6801-registers.ctl
INCLUDE 6801-vectors.ctl
SYNTAX  GNU
