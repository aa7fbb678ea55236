; monitor11 written for reading: who refers to each label, the addresses
; that ldx and ldy load written by name, and names longer than six
; characters. Run in this folder, as monitor11.ctl:
;     korvaten monitor11-readable.ctl
INCLUDE monitor11.ctl
OUTPUT  monitor11-readable.asm
XREF
POINTERS
LONGNAMES

; the messages that only an ldx names: six characters would make them all MESSAG
LABEL   E46F MESSAGE_COP_RESETS
LABEL   E481 MESSAGE_PROMPT
LABEL   E484 MESSAGE_WHAT
LABEL   E49D MESSAGE_BAD_ARGUMENT
; the CRC table's base is added to an index: an address, though addd is no ldx
ADDRESS E18A 3
; the register block's base, not its first register
CONSTANT E01B 3
