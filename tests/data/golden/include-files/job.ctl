; the names come from two included files, one inside the other
INPUT   inc.bin
OUTPUT  inc.asm
LOAD    E000
INCLUDE names.ctl
ENTRY   E000
