; bytes that must stay data, whatever reaches them
INPUT    data.bin
OUTPUT   data.asm
LOAD     E000
ENTRY    E000
ENTRY    E009      ; inside the first range: not traced
ENTRY    E011
INDIRECT E00F VEC  ; its target E00A is inside it too
ASCII
DATA     E008 4
DATA     E00E
DATA     E013 2    ; an operand byte, and one past the image
DATA     FFF0 20   ; runs past 0xFFFF: cut there
