; an S-record file with two gaps and a start record: no LOAD line
INPUT    PROG.S19
OUTPUT   PROG.ASM
ASCII
OPCODES
INDIRECT FFFE RESET
