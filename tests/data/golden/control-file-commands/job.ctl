; lower-case commands, comments and the warnings of the control file
input   prog.bin        ; opened as written, shown upper-cased
output  prog.asm
load    2345
load    12345           ; five digits: not an address, LOAD stays 2345
   ; an indented comment, then an empty line and one of blanks and a tab

  	  
entry   2345
entry
entry   ffff
entry   2344
entry   2349
label   2345 start
label   2345 again      ; the address has a label already
labels  2346 typo       ; no such command
Label	2347	Text
ascii;                  ; a keyword with a semicolon glued on: ASCII
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346
entry   2346            ; the 32nd: the bare ENTRY added none