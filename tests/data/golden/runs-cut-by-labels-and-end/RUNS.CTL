; data and text runs cut into lines by their length, by labels and by the end of the image
INPUT   RUNS.BIN
OUTPUT  RUNS.ASM
LOAD    2000
LABEL   207E TEXT2
LABEL   2084 DATA2
ADDRESSES
ASCII
