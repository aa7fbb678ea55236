; One case of each construct that needs a line of its own form for the
; source to reassemble (README, "Reassembly"): a label inside an instruction
; and inside a table word, a label that only a path inside another
; instruction meets, a byte that matches no opcode there. MENDED.CTL disassembles it; both forms must give it back
; byte for byte. A relative branch to a constant has a case of its own in
; ../branch-to-constant.
;
; mended.bin was made with GNU binutils for the 68HC11:
;   m68hc11-as --short-branches -o mended.o mended.s
;   m68hc11-ld -e 0 -Ttext 0xC000 -o mended.elf mended.o
;   m68hc11-objcopy -O binary mended.elf mended.bin

        .text
main:
        jsr     one
        jsr     two             ; two lies inside the cpx of one
        ldx     table+1         ; the second byte of a table word
        bra     main

one:
        ldaa    #1
        .byte   0x8C            ; cpx #: skips the next two bytes
two:
        ldaa    #2
        rts

; Two overlapping paths, traced from pb first and from pa second: pass 1
; marks pa..pa+1 (ldaa #0xBD) and pb..pb+2 (jsr 0x4101), and the path from
; pa goes on at pa+2, inside the jsr, where 0x41 matches no opcode; pass 2
; writes ldaa #0xBD at pa and goes on there too.
pa:     .byte   0x86
pb:     .byte   0xBD, 0x41, 0x01
        rts

; The same, but at qa+2 the path from qa reads ldaa *0x50: a label outside
; the image that the path from qb does not meet.
qa:     .byte   0x86
qb:     .byte   0xBD, 0x96, 0x50
        rts

table:  .word   main
