; the info-file commands: includes of the job's own files, comments, words, data, symbols, code, hints
INPUT    IMAGE.BIN
OUTPUT   IMAGE.ASM
LOAD     FF00
ENTRY    FF00
INCLUDE  KORVATEN.OP
COMMENT  FF00 Reset.
COMMENT  FF01
WORD     FFFE 1
DATA     FF10 8
SYMBOLS  LABELS.CTL
CODE     FF05 START2
HINTS    HINTS.CTL
