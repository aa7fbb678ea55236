; labels whose names GNU as reads as registers, and relative branches that
; GNU as would misread, in an image that wraps past 0xFFFF
INPUT  NAMES.BIN
OUTPUT NAMES.ASM
LOAD   FFF2
ENTRY  FFF2      ; main
ENTRY  000C      ; the cpx
ENTRY  0011      ; pb, traced before pa
ENTRY  0010      ; pa
ASCII
SYNTAX GNU
LABEL  FF80 PC
LABEL  0040 X
LABEL  0041 X_
LABEL  0042 sp
LABEL  1000 CCR
LABEL  000B D
LABEL  000D IY
LABEL  0050 R7
LABEL  0051 R8
INDIRECT 001D DTAB
INDIRECT 001F R7TAB
INDIRECT 0021 R8TAB
