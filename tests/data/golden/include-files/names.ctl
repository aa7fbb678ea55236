; included by job.ctl
LABEL   E000 START
INCLUDE Ports.ctl ; opened as written
LABEL   0040 COUNT
