; 68HC11 register block at 0x1000 (E series, where reset puts it), as LABEL lines. To use:
; INCLUDE hc11-registers.ctl (it is installed with the program, so the line works from any
; directory), or copy these lines into your control file. If your program moves the block by
; writing INIT (0x103D), change the high byte of every address (to F0 for a block at F000,
; say), and name 103D separately (INIT10, for instance): the first write to INIT still goes
; there. 16-bit registers are named at their high byte; a used low byte gets an automatic
; label. A-series parts: 101E is TOC5 rather than TI4O5, and they have no BPROT at 1035. The
; names are the data book's, cut to six characters.
LABEL  1000 PORTA
LABEL  1002 PIOC
LABEL  1003 PORTC
LABEL  1004 PORTB
LABEL  1005 PORTCL
LABEL  1007 DDRC
LABEL  1008 PORTD
LABEL  1009 DDRD
LABEL  100A PORTE
LABEL  100B CFORC
LABEL  100C OC1M
LABEL  100D OC1D
LABEL  100E TCNT
LABEL  1010 TIC1
LABEL  1012 TIC2
LABEL  1014 TIC3
LABEL  1016 TOC1
LABEL  1018 TOC2
LABEL  101A TOC3
LABEL  101C TOC4
LABEL  101E TI4O5
LABEL  1020 TCTL1
LABEL  1021 TCTL2
LABEL  1022 TMSK1
LABEL  1023 TFLG1
LABEL  1024 TMSK2
LABEL  1025 TFLG2
LABEL  1026 PACTL
LABEL  1027 PACNT
LABEL  1028 SPCR
LABEL  1029 SPSR
LABEL  102A SPDR
LABEL  102B BAUD
LABEL  102C SCCR1
LABEL  102D SCCR2
LABEL  102E SCSR
LABEL  102F SCDR
LABEL  1030 ADCTL
LABEL  1031 ADR1
LABEL  1032 ADR2
LABEL  1033 ADR3
LABEL  1034 ADR4
LABEL  1035 BPROT
LABEL  1039 OPTION
LABEL  103A COPRST
LABEL  103B PPROG
LABEL  103C HPRIO
LABEL  103D INIT
LABEL  103E TEST1
LABEL  103F CONFIG
