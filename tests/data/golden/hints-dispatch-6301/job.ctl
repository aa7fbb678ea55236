; a dispatch through a table of handlers, on the HD6301
CPU     6301
INPUT   dispatch.bin
OUTPUT  dispatch.asm
LOAD    E000
ENTRY   E000
HINTS   job.hnt
