; code that no path reaches, declared: named, unnamed, outside the image, in data
INPUT   code.bin
OUTPUT  code.asm
LOAD    E000
ENTRY   E000
CODE    E002 HANDLR ; a handler whose address the program builds at run time
CODE    E005        ; unnamed: an automatic label
CODE    2000        ; outside the image
CODE    E008        ; inside a data range
DATA    E008 2
HINTS   job.hnt
