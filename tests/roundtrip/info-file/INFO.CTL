; the info-file commands on an image loaded across 0xFFFF (as the golden job
; info-file-together): comments, a word table, a data range, nested includes
INPUT   info.bin
OUTPUT  info.asm
LOAD    FFF0
INCLUDE vectors.ctl
ENTRY   0000
COMMENT 0000 Reset lands here, after the wrap.
COMMENT FFF8 Message pointers.
WORD    FFF8 2
DATA    0008 4
SYMBOLS info.sym
