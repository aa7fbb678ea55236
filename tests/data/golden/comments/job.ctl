; comments before lines, inside an instruction, in a data run, before an equate
INPUT   com.bin
OUTPUT  com.asm
LOAD    C000
ENTRY   C000
ADDRESSES
OPCODES
COMMENT C000 Reads the counter.
COMMENT C000    A second comment at one address, blanks dropped, Case Kept.
COMMENT C003 The label inside the cpx: this comes before the cpx line.
COMMENT C00A Starts a new data line.
COMMENT C005	A tab before the text is no part of it.
COMMENT C007
COMMENT 0040 The counter, outside the image: before its equate.
COMMENT 2000 Outside the image with no equate: dropped.
