; the second of two banks of an Intel HEX file, placed at 8000
INPUT    BANKS.HEX
OUTPUT   BANKS.ASM
WINDOW   20000 10
LOAD     8000
SYNTAX   GNU
