; STRINGS and POINTERS on a small image: text rules, a record table,
; pointer words, constants and addresses
INPUT    strings.bin
OUTPUT   strings.asm
LOAD     E000
ENTRY    E000
STRINGS
ASCII                   ; STRINGS overrides it
POINTERS
XREF
