; the reset code of a whole-chip engine-controller dump: 128 bytes from 4000
INPUT    SBEC8078.BIN
OUTPUT   RESET.ASM
WINDOW   4000 80
LOAD     4000
ENTRY    404E
LABEL    1024 TMSK2
LABEL    1035 BPROT
LABEL    1039 OPTION
