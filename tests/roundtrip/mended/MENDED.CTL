; mended.bin: one case of each construct that once kept the output from reassembling (see mended.s)
INPUT    mended.bin
OUTPUT   mended.asm
LOAD     C000
ENTRY    C012      ; pb, traced before pa
ENTRY    C017      ; qb, traced before qa
ENTRY    C000      ; main
ENTRY    C011      ; pa
ENTRY    C016      ; qa
INDIRECT C01B MAIN
