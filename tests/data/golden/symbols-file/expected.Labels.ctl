; Labels of the run of JOB.CTL, in address order.
; INCLUDE this file to keep them; rename any here first.
LABEL 1000 PORTA
LABEL E000 LE000
LABEL E008 LE008
