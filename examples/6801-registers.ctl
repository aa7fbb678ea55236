; 6801 internal registers at 0x0000-0x0014 as LABEL lines (also for the 6803, the HD6301 and
; the HD6303); with CPU 6801 or CPU 6301. To use: INCLUDE 6801-registers.ctl (it is installed
; with the program, so the line works from any directory), or copy these lines into your
; control file. 16-bit registers are named at their high byte; a used low byte gets an
; automatic label. 0x0015-0x001F are reserved and have no name. The names are the data
; book's, cut to six characters.
LABEL  0000 DDR1       ; port 1 data direction
LABEL  0001 DDR2       ; port 2 data direction
LABEL  0002 PORT1      ; port 1 data
LABEL  0003 PORT2      ; port 2 data
LABEL  0004 DDR3       ; port 3 data direction
LABEL  0005 DDR4       ; port 4 data direction
LABEL  0006 PORT3      ; port 3 data
LABEL  0007 PORT4      ; port 4 data
LABEL  0008 TCSR       ; timer control and status
LABEL  0009 FRC        ; free-running counter
LABEL  000B OCR        ; output compare
LABEL  000D ICR        ; input capture
LABEL  000F P3CSR      ; port 3 control and status
LABEL  0010 RMCR       ; rate and mode control
LABEL  0011 TRCSR      ; transmit/receive control and status
LABEL  0012 RDR        ; receive data
LABEL  0013 TDR        ; transmit data
LABEL  0014 RAMCR      ; RAM control
