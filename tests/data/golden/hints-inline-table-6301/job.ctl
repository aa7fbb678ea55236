; a dispatch whose index a compare sets to 0 when it is out of bounds, and a
; handler that ends in a call to a routine taking a table after the call
CPU     6301
INPUT   dispatch.bin
OUTPUT  dispatch.asm
LOAD    E000
ENTRY   E000
HINTS   job.hnt
