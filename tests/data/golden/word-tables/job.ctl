; a table of pointers to messages
INPUT   words.bin
OUTPUT  words.asm
LOAD    E000
ENTRY   E000
ASCII
LABEL   E00A OKMSG
WORD    E001 2    ; two words
WORD    E00D      ; one word, the count left out
WORD    FFF0      ; outside the image
WORD    FFFF 1    ; runs past 0xFFFF: nothing is left of it
