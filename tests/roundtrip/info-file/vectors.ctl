; the reset vector, and the names of an earlier run
INCLUDE names.ctl
INDIRECT FFFE RESET
