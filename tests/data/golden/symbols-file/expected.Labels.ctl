; Labels of the run of JOB.CTL, in address order.
; INCLUDE this file to keep them; rename any here first. The lines
; with "; LABEL" are names the control file gives: change them there.
; LABEL 1000 PORTA
LABEL E000 LE000
LABEL E008 LE008
