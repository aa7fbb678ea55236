; a jsr to the bra hidden inside a cpx, and a bra whose end lies inside an ldx
INPUT  MID.BIN
OUTPUT MID.ASM
LOAD   E000
ENTRY  E000
ENTRY  E010
ENTRY  E015      ; pb, the ldx
ENTRY  E014      ; pa, the bra over its first byte
