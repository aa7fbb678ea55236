; Labels of the run of JOB.CTL, in address order.
; INCLUDE this file to keep them; rename any here first.
LABEL 0008 TABLE
LABEL 000C MSG
LABEL 0040 COUNT
