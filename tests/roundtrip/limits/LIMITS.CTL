; limits.bin: one case of each thing that the output cannot reproduce (see limits.s)
INPUT    limits.bin
OUTPUT   limits.asm
LOAD     C000
ENTRY    C014      ; pb, traced before pa
ENTRY    C019      ; qb, traced before qa
ENTRY    C000      ; main
ENTRY    C013      ; pa
ENTRY    C018      ; qa
INDIRECT C01D MAIN
