; Relative branches whose operand in the output is a constant. The output is
; right in its own dialect, where a branch operand is the target address, but
; GNU as takes a constant branch operand as the displacement itself, so these
; lines do not come back through GNU as: the one difference of dialect that the
; round trip documents (README, "Reassembly"). BRANCH.CTL disassembles the
; image; branch.report is the round-trip report that it must give.
;
; branch.bin was made with GNU binutils for the 68HC11:
;   m68hc11-as --short-branches -o branch.o branch.s
;   m68hc11-ld -e 0 -Ttext 0xC000 -o branch.elf branch.o
;   m68hc11-objcopy -O binary branch.elf branch.bin

        .text
main:
        .byte   0x8D, 0xE0      ; bsr 0xBFE2, below the image: an equate names it
        ldaa    #1
        .byte   0x21, 0x01      ; brn, which makes no label: its target is a number
        inca
        bne     main            ; a branch to a label field comes back
        rts
