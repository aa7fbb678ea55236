; every kind of info-file line, the names from nested includes, an image
; loaded across 0xFFFF
INPUT   wrap.bin
OUTPUT  wrap.asm
LOAD    FFF0
INCLUDE vectors.ctl
ENTRY   0000
COMMENT 0000 Reset lands here, after the wrap.
COMMENT FFF8 Message pointers.
WORD    FFF8 2
WORD    FFEE 2    ; begins before the image
DATA    0008 4
SYMBOLS wrap.sym
