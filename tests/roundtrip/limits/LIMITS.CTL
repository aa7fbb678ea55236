; limits.bin: one case of each thing that the output cannot reproduce (see limits.s)
INPUT    limits.bin
OUTPUT   limits.asm
LOAD     C000
ENTRY    C012      ; pb, traced before pa
ENTRY    C017      ; qb, traced before qa
ENTRY    C000      ; main
ENTRY    C011      ; pa
ENTRY    C016      ; qa
INDIRECT C01B MAIN
