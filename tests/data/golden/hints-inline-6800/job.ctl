; text after the calls of a routine that reads it, on the 6800
CPU     6800
INPUT   print.bin
OUTPUT  print.asm
LOAD    C000
ENTRY   C000
STRINGS 2
HINTS   job.hnt
