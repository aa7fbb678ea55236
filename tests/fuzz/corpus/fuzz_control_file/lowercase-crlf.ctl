; written on another machine
input	IMAGE.BIN
output	prog.asm
load	ff00
entry	ff00   ; reset
entry	ff4d
label	ff59 MESSAGE
label	ff59 AGAIN
ascii
