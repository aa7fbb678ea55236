; Relative branches whose target is a constant: an address outside the image,
; below it or just past its end, which gets an equate, and the target of brn, which gets no label and is
; written as a number. In the ASxxxx form the branch operand is the target
; address; GNU as would take a constant branch operand for the displacement
; itself, so the GNU form writes these branches as .+K, K the displacement,
; with the target in a comment (README, "Reassembly"). BRANCH.CTL
; disassembles the image; both forms must give it back byte for byte.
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
        .byte   0x27, 0x01      ; beq 0xC00C, the address after the image: an equate too
        rts
