; STRINGS where it meets the older commands, on the image of
; strings-and-pointers
INPUT    strings.bin
OUTPUT   meet.asm
LOAD     E000
ENTRY    E000
ASCII                  ; STRINGS overrides it, before or after it
STRINGS
POINTERS
XREF
OPCODES                ; under STRINGS a text's bytes come only with it
LABEL    E100 MSGTAB   ; a name of the user's on a pointer word
LABEL    E160 FOXMSG   ; and on the text a pointer word names
WORD     E174 1        ; a word inside the long text: the text is cut around it
CONSTANT E003 3        ; ldx #0xE141, a text's address, stays a number
