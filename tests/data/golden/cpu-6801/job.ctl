; a 6801 program at the top of memory, with the installed snippets
CPU     6801
INPUT   rom.bin
OUTPUT  rom.asm
LOAD    FF80
INCLUDE 6801-registers.ctl
INCLUDE 6801-vectors.ctl
LABEL   FFB9 TABLE
WORD    FFB9 2
