; DX97 (../shared/roms/DX97.BIN), the HD6303 firmware of a synthesizer, with
; what its vectors say: its ASxxxx form must be as6801's, its GNU form GNU as's.
CPU      6301
INPUT    DX97.BIN
OUTPUT   DX97.ASM
LOAD     C000
ENTRY    DB56
INCLUDE  6801-vectors.ctl
INDIRECT FFEE TRAP
