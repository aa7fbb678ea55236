; data and text runs cut into lines by their length, by labels, by a comment and by the end of the image
INPUT   RUNS.BIN
OUTPUT  RUNS.ASM
LOAD    2000
LABEL   207E TEXT2
LABEL   2084 DATA2
COMMENT 207C A comment on the third character of ABCDEFGH
ADDRESSES
ASCII
