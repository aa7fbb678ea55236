; monitor11 - a small serial monitor for a 68HC11E9 board
;
; 8 KB EPROM at 0xE000-0xFFFF, registers at 0x1000, internal RAM at
; 0x0000-0x01FF, 8 MHz crystal (2 MHz E clock), terminal on the SCI at
; 9600 baud.
;
; Commands (one letter, arguments in hexadecimal):
;   D aaaa        dump 128 bytes from aaaa
;   M aaaa        modify memory from aaaa (hex byte, space skips, return ends)
;   F aaaa bbbb v fill aaaa..bbbb with the byte v
;   C aaaa bbbb   CRC-16 (CCITT) of aaaa..bbbb
;   G aaaa        call a user program at aaaa (it may return with rts)
;   R             show the registers saved by the last swi
;   T             show the uptime in 10 ms ticks
;   L             toggle the LED on PA6
;   H or ?        help
;
; Built with GNU binutils for the 68HC11; see build-image.sh.

; ---------------------------------------------------------------------------
; register block, as offsets from REGS (indexed access through X or Y)

REGS    = 0x1000
PORTA   = 0x00
TCNT    = 0x0E
TOC2    = 0x18
TCTL1   = 0x20
TMSK1   = 0x22
TFLG1   = 0x23
TMSK2   = 0x24
PACTL   = 0x26
BAUD    = 0x2B
SCCR1   = 0x2C
SCCR2   = 0x2D
SCSR    = 0x2E
SCDR    = 0x2F
BPROT   = 0x35
OPTION  = 0x39
COPRST  = 0x3A
INIT    = 0x3D

; SCSR bits
TDRE    = 0x80
RDRF    = 0x20
; TMSK1 / TFLG1 bit of output compare 2
OC2F    = 0x40
; PORTA bit of the LED
LED     = 0x40

RAMTOP  = 0x01FF
TICK    = 20000             ; E clocks in 10 ms

; ---------------------------------------------------------------------------
; variables in internal RAM (direct page)

ticks   = 0x0040            ; 16-bit tick count, incremented by tocint
flags   = 0x0042            ; state bits, below
nreset  = 0x0043            ; watchdog resets seen since power-up
addr    = 0x0044            ; argument block: first address
endad   = 0x0046            ;   second address
value   = 0x0048            ;   byte value
crc     = 0x004A            ; running CRC
usrsp   = 0x004C            ; stack pointer saved by swiint
column  = 0x004E            ; dump column / digit counter
cmdch   = 0x004F            ; command letter
linbuf  = 0x0050            ; input line, 32 bytes
LINLEN  = 32
frame   = 0x0070            ; copy of the last swi frame: CCR B A X Y PC, 9 bytes

; flags bits
F_ECHO  = 0x01              ; echo received characters
F_TICK  = 0x80              ; a tick has passed (set by tocint)
F_SWI   = 0x02              ; frame and usrsp hold the last swi

CR      = 0x0D
LF      = 0x0A
BS      = 0x08
ESC     = 0x1B

        .text

; ---------------------------------------------------------------------------
; reset

reset:
        clr     nreset              ; power-up: no watchdog resets yet
        bra     setup
; COP watchdog reset: count it and start again
copint:
        inc     nreset
setup:
        ; the protected registers first, within 64 E cycles of reset
        ldaa    #0x01
        staa    REGS+INIT           ; registers at 0x1000, RAM at 0x0000
        ldaa    #0x93
        staa    REGS+OPTION         ; A/D on, start-up delay, longest COP timeout
        clr     REGS+TMSK2          ; timer prescaler 1
        clr     REGS+BPROT          ; EEPROM writable
        lds     #RAMTOP
        ldx     #REGS
        clr     flags
        clr     ticks
        clr     ticks+1
        ; SCI 9600 8N1, polled
        ldaa    #0x30
        staa    BAUD,x
        clr     SCCR1,x
        ldaa    #0x0C
        staa    SCCR2,x
        ; PA6 is the LED
        bclr    PORTA,x,#LED
        ; output compare 2 every 10 ms
        clr     TCTL1,x
        ldd     TCNT,x
        addd    #TICK
        std     TOC2,x
        ldaa    #OC2F
        staa    TFLG1,x
        bset    TMSK1,x,#OC2F
        bset    *flags,#F_ECHO
        cli
        ldx     #banner
        jsr     puts
        ldaa    *nreset
        beq     prompt
        ldx     #m_cop
        jsr     puts
        jsr     outhex
        jsr     crlf

; ---------------------------------------------------------------------------
; command loop

prompt:
        ldx     #m_prompt
        jsr     puts
        jsr     getline
        jsr     skipsp
        ldaa    0,y
        beq     prompt
        jsr     upcase
        staa    *cmdch
        iny
        ; look the letter up in cmdkeys, the index selects the cmdtab word
        ldx     #cmdkeys
        clrb
find:
        ldaa    0,x
        beq     unknown
        cmpa    *cmdch
        beq     found
        inx
        incb
        bra     find
found:
        ldx     #cmdtab
        aslb
        abx
        ldx     0,x
        jsr     0,x
        bra     prompt
unknown:
        ldx     #m_what
        jsr     puts
        bra     prompt

; ---------------------------------------------------------------------------
; commands; on entry Y points into linbuf after the letter

; D aaaa: dump 8 lines of 16 bytes
cmd_d:
        jsr     gethex
        bcs     badarg
        std     *addr
        ldy     *addr
        ldab    #8
dline:
        pshb
        xgdy
        jsr     outwrd
        xgdy
        jsr     space
        ldaa    #16
        staa    *column
dbyte:
        ldaa    0,y
        jsr     outhex
        jsr     space
        iny
        dec     column
        bne     dbyte
        ; the same 16 bytes as characters; B = 16 survives both exchanges
        ldab    #16
        xgdy
        subd    #16
        xgdy
dchar:
        ldaa    0,y
        cmpa    #0x20
        blo     dnot
        cmpa    #0x7E
        bls     dput
dnot:
        ldaa    #'.
dput:
        jsr     putch
        iny
        decb
        bne     dchar
        jsr     crlf
        jsr     chkesc
        bcs     ddone
        pulb
        decb
        bne     dline
        sty     *addr
        rts
ddone:
        pulb
        rts

badarg:
        ldx     #m_arg
        jmp     puts

; M aaaa: modify memory byte by byte
cmd_m:
        jsr     gethex
        bcs     badarg
        xgdy
mloop:
        xgdy
        jsr     outwrd
        xgdy
        jsr     space
        ldaa    0,y
        jsr     outhex
        jsr     space
        jsr     getch
        cmpa    #CR
        beq     mdone
        cmpa    #0x20
        beq     mnext
        jsr     hexnib
        bcs     mdone
        lsla
        lsla
        lsla
        lsla
        staa    *value
        jsr     getch
        jsr     hexnib
        bcs     mdone
        oraa    *value
        staa    0,y
        cmpa    0,y
        beq     mnext
        ldx     #m_rom
        jsr     puts
mnext:
        jsr     crlf
        iny
        bra     mloop
mdone:
        jmp     crlf

; F aaaa bbbb vv: fill a range
cmd_f:
        jsr     getrng
        bcs     fbad
        jsr     gethex
        bcs     fbad
        stab    *value
        ldy     #addr
        ldx     0,y                 ; prefix 0xCD: ldx n,y
floop:
        ldaa    *value
        staa    0,x
        cpx     2,y                 ; prefix 0xCD: cpx n,y
        beq     fdone
        inx
        bra     floop
fdone:
        stx     0,y                 ; prefix 0xCD: stx n,y
        rts
fbad:
        jmp     badarg

; C aaaa bbbb: CRC-16/CCITT (polynomial 0x1021, start 0xFFFF) through crctab
cmd_c:
        jsr     getrng
        bcs     fbad
        ldd     #0xFFFF
        std     *crc
        ldx     #addr
        ldy     0,x                 ; prefix 0x1A: ldy n,x
cloop:
        ; crc = (crc << 8) ^ crctab[(crc >> 8) ^ byte]
        ldaa    *crc
        eora    0,y
        tab
        clra
        lsld
        addd    #crctab
        xgdx
        ldaa    *crc+1
        clrb
        eora    0,x
        eorb    1,x
        std     *crc
        ldx     #addr
        cpy     2,x                 ; prefix 0x1A: cpy n,x
        beq     cdone
        iny
        bra     cloop
cdone:
        sty     0,x                 ; prefix 0x1A: sty n,x
        ldx     #m_crc
        jsr     puts
        ldd     *crc
        jsr     outwrd
        jmp     crlf

; G aaaa: call a user program
cmd_g:
        jsr     gethex
        bcs     gbad
        xgdy
        jsr     0,y
        ldx     #m_back
        jmp     puts
gbad:
        jmp     badarg

; R: the registers of the last swi frame
cmd_r:
        brclr   *flags,#F_SWI,rnone
        ldy     #frame
        ldx     #m_regs
        jsr     puts
        ldaa    0,y                 ; CCR
        jsr     outhex
        ldx     #m_regb
        jsr     puts
        ldaa    1,y                 ; B
        jsr     outhex
        ldx     #m_rega
        jsr     puts
        ldaa    2,y                 ; A
        jsr     outhex
        ldx     #m_regx
        jsr     puts
        ldd     3,y                 ; X
        jsr     outwrd
        ldx     #m_regy
        jsr     puts
        ldd     5,y                 ; Y
        jsr     outwrd
        ldx     #m_regp
        jsr     puts
        ldd     7,y                 ; PC
        jsr     outwrd
        ldx     #m_regsp
        jsr     puts
        ldd     usrsp               ; SP, pointing below the frame
        jsr     outwrd
        ; say so when the stacked PC follows a swi instruction
        ldx     7,y
        dex
        ldab    0,x
        cmpb    #0x3F
        bne     rend
        ldx     #m_atswi
        jsr     puts
rend:
        jmp     crlf
rnone:
        ldx     #m_noswi
        jmp     puts

; T: uptime in ticks, in decimal
cmd_t:
        ldd     ticks               ; read until two reads agree
        cpd     ticks               ; prefix 0x1A: cpd extended
        bne     cmd_t
        jsr     outdec
        ldx     #m_ticks
        jmp     puts

; L: toggle the LED
cmd_l:
        ldy     #REGS
        brset   PORTA,y,#LED,loff
        bset    PORTA,y,#LED
        rts
loff:
        bclr    PORTA,y,#LED
        rts

; H, ?: help
cmd_h:
        ldx     #m_help
        jmp     puts

; ---------------------------------------------------------------------------
; argument parsing; Y walks through linbuf

; skip blanks
skipsp:
        ldaa    0,y
        cmpa    #0x20
        bne     skdone
        iny
        bra     skipsp
skdone:
        rts

; two addresses into addr and endad; carry set if one is missing or
; the second is below the first
getrng:
        jsr     gethex
        bcs     grbad
        std     *addr
        jsr     gethex
        bcs     grbad
        std     *endad
        pshy
        ldy     #addr
        ldd     2,y
        cpd     0,y                 ; prefix 0xCD: cpd n,y
        puly
        blo     grbad
        clc
        rts
grbad:
        sec
        rts

; one hexadecimal number of up to four digits into D; carry set if none
gethex:
        jsr     skipsp
        ldx     #0
        clr     value
ghloop:
        ldaa    0,y
        jsr     hexnib
        bcs     ghend
        xgdx
        lsld
        lsld
        lsld
        lsld
        xgdx
        pshx
        tsx
        oraa    1,x
        staa    1,x
        pulx
        inc     value
        iny
        bra     ghloop
ghend:
        xgdx
        tst     value
        beq     ghnone
        clc
        rts
ghnone:
        sec
        rts

; hexadecimal digit in A to its value; carry set if A is no digit
hexnib:
        jsr     upcase
        suba    #'0
        blo     hnbad
        cmpa    #9
        bls     hnok
        suba    #7
        cmpa    #10
        blo     hnbad
        cmpa    #15
        bhi     hnbad
hnok:
        clc
        rts
hnbad:
        sec
        rts

; a-z to A-Z
upcase:
        cmpa    #'a
        blo     ucdone
        cmpa    #'z
        bhi     ucdone
        suba    #0x20
ucdone:
        rts

; read a line into linbuf, with backspace; Y points to it on return
getline:
        ldy     #linbuf
glloop:
        jsr     getch
        cmpa    #CR
        beq     gldone
        cmpa    #BS
        beq     glback
        cpy     #linbuf+LINLEN-1
        beq     glloop
        staa    0,y
        iny
        brclr   *flags,#F_ECHO,glloop
        jsr     putch
        bra     glloop
glback:
        cpy     #linbuf
        beq     glloop
        dey
        ldx     #m_rub
        jsr     puts
        bra     glloop
gldone:
        clr     0,y
        jsr     crlf
        ldy     #linbuf
        rts

; carry set if ESC was typed (a pending character is consumed)
chkesc:
        ldx     #REGS
        brclr   SCSR,x,#RDRF,cenone
        ldaa    SCDR,x
        cmpa    #ESC
        bne     cenone
        sec
        rts
cenone:
        clc
        rts

; ---------------------------------------------------------------------------
; output

; A as two hex digits
outhex:
        psha
        lsra
        lsra
        lsra
        lsra
        jsr     outnib
        pula
        psha
        jsr     outnib
        pula
        rts

outnib:
        pshx
        pshb
        anda    #0x0F
        ldx     #hexdig
        tab
        abx
        ldaa    0,x
        pulb
        pulx
        jmp     putch

; D as four hex digits
outwrd:
        psha
        pshb
        jsr     outhex
        tba
        jsr     outhex
        pulb
        pula
        rts

; D in decimal, without leading zeros
outdec:
        clr     column
odloop:
        ldx     #10
        idiv
        pshb                        ; remainder 0-9
        inc     column
        xgdx
        cpd     #0
        bne     odloop
odout:
        pula
        adda    #'0
        jsr     putch
        dec     column
        bne     odout
        rts

crlf:
        ldaa    #CR
        jsr     putch
        ldaa    #LF
        jmp     putch

space:
        ldaa    #0x20
        jmp     putch

; the zero-terminated string at X
puts:
        ldaa    0,x
        beq     psdone
        jsr     putch
        inx
        bra     puts
psdone:
        rts

; ---------------------------------------------------------------------------
; SCI, polled

; send A; keeps all registers
putch:
        pshy
        ldy     #REGS
pcwait:
        brclr   SCSR,y,#TDRE,pcwait
        staa    SCDR,y
        puly
        rts

; wait for a character and return it in A; services the watchdog, changes B
getch:
        pshx
        ldx     #REGS
gcwait:
        ldab    #0x55
        stab    COPRST,x
        comb
        stab    COPRST,x
        brset   SCSR,x,#RDRF,gcread
        ; nothing yet: sleep until the next interrupt (tick or SCI)
        wai
        bra     gcwait
gcread:
        ldaa    SCDR,x
        pulx
        rts

; ---------------------------------------------------------------------------
; interrupt handlers

; output compare 2: the 10 ms tick
tocint:
        ldx     #REGS
        ldd     TOC2,x
        addd    #TICK
        std     TOC2,x
        bclr    TFLG1,x,#(~OC2F & 0xFF)      ; writes 1 to OC2F only: clears it
        ldx     *ticks
        inx
        stx     *ticks
        bset    *flags,#F_TICK
        rti

; swi: keep a copy of the frame for the R command and return to the prompt
swiint:
        sts     *usrsp
        tsx                         ; X -> stacked CCR
        ldy     #frame
        ldab    #9
swcopy:
        ldaa    0,x
        staa    0,y
        inx
        iny
        decb
        bne     swcopy
        bset    *flags,#F_SWI
        ldx     #m_swi
        jsr     puts
        lds     #RAMTOP
        cli
        jmp     prompt

; illegal opcode
illint:
        lds     #RAMTOP
        ldx     #m_ill
        jsr     puts
        cli
        jmp     prompt

; everything else is not expected
noint:
        rti

; ---------------------------------------------------------------------------
; command letters and their handlers, in the same order

cmdkeys:
        .asciz  "DMFCGRTLH?"

cmdtab:
        .word   cmd_d
        .word   cmd_m
        .word   cmd_f
        .word   cmd_c
        .word   cmd_g
        .word   cmd_r
        .word   cmd_t
        .word   cmd_l
        .word   cmd_h
        .word   cmd_h

hexdig:
        .ascii  "0123456789ABCDEF"

; ---------------------------------------------------------------------------
; messages

banner:
        .ascii  "\r\nmonitor11 1.2 for the 68HC11E9\r\n"
        .asciz  "Type \"H\" for help.\r\n"
m_cop:  .asciz  "Watchdog resets: "
m_prompt:
        .asciz  "> "
m_what: .asciz  "What? Type H for help.\r\n"
m_arg:  .asciz  "Bad or missing argument.\r\n"
m_rom:  .asciz  " can't write"
m_rub:  .byte   BS, 0x20, BS, 0
m_crc:  .asciz  "CRC-16 "
m_back: .asciz  "\r\nBack in the monitor.\r\n"
m_regs: .asciz  "CC="
m_regb: .asciz  " B="
m_rega: .asciz  " A="
m_regx: .asciz  " X="
m_regy: .asciz  " Y="
m_regp: .asciz  " PC="
m_regsp:
        .asciz  " SP="
m_atswi:
        .asciz  " (swi)"
m_noswi:
        .asciz  "No swi frame yet.\r\n"
m_ticks:
        .asciz  " ticks of 10 ms\r\n"
m_swi:  .asciz  "\r\n*** swi, R shows the registers\r\n"
m_ill:  .asciz  "\r\n*** illegal opcode\r\n"
m_help:
        .ascii  "D aaaa         dump\r\n"
        .ascii  "M aaaa         modify\r\n"
        .ascii  "F aaaa bbbb vv fill\r\n"
        .ascii  "C aaaa bbbb    CRC-16\r\n"
        .ascii  "G aaaa         call\r\n"
        .ascii  "R              registers at the last swi\r\n"
        .ascii  "T              ticks\r\n"
        .ascii  "L              LED\r\n"
        .asciz  "ESC stops a dump.\r\n"

; ---------------------------------------------------------------------------
; CRC-16/CCITT table, polynomial 0x1021

crctab:
        .word   0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7
        .word   0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF
        .word   0x1231, 0x0210, 0x3273, 0x2252, 0x52B5, 0x4294, 0x72F7, 0x62D6
        .word   0x9339, 0x8318, 0xB37B, 0xA35A, 0xD3BD, 0xC39C, 0xF3FF, 0xE3DE
        .word   0x2462, 0x3443, 0x0420, 0x1401, 0x64E6, 0x74C7, 0x44A4, 0x5485
        .word   0xA56A, 0xB54B, 0x8528, 0x9509, 0xE5EE, 0xF5CF, 0xC5AC, 0xD58D
        .word   0x3653, 0x2672, 0x1611, 0x0630, 0x76D7, 0x66F6, 0x5695, 0x46B4
        .word   0xB75B, 0xA77A, 0x9719, 0x8738, 0xF7DF, 0xE7FE, 0xD79D, 0xC7BC
        .word   0x48C4, 0x58E5, 0x6886, 0x78A7, 0x0840, 0x1861, 0x2802, 0x3823
        .word   0xC9CC, 0xD9ED, 0xE98E, 0xF9AF, 0x8948, 0x9969, 0xA90A, 0xB92B
        .word   0x5AF5, 0x4AD4, 0x7AB7, 0x6A96, 0x1A71, 0x0A50, 0x3A33, 0x2A12
        .word   0xDBFD, 0xCBDC, 0xFBBF, 0xEB9E, 0x9B79, 0x8B58, 0xBB3B, 0xAB1A
        .word   0x6CA6, 0x7C87, 0x4CE4, 0x5CC5, 0x2C22, 0x3C03, 0x0C60, 0x1C41
        .word   0xEDAE, 0xFD8F, 0xCDEC, 0xDDCD, 0xAD2A, 0xBD0B, 0x8D68, 0x9D49
        .word   0x7E97, 0x6EB6, 0x5ED5, 0x4EF4, 0x3E13, 0x2E32, 0x1E51, 0x0E70
        .word   0xFF9F, 0xEFBE, 0xDFDD, 0xCFFC, 0xBF1B, 0xAF3A, 0x9F59, 0x8F78
        .word   0x9188, 0x81A9, 0xB1CA, 0xA1EB, 0xD10C, 0xC12D, 0xF14E, 0xE16F
        .word   0x1080, 0x00A1, 0x30C2, 0x20E3, 0x5004, 0x4025, 0x7046, 0x6067
        .word   0x83B9, 0x9398, 0xA3FB, 0xB3DA, 0xC33D, 0xD31C, 0xE37F, 0xF35E
        .word   0x02B1, 0x1290, 0x22F3, 0x32D2, 0x4235, 0x5214, 0x6277, 0x7256
        .word   0xB5EA, 0xA5CB, 0x95A8, 0x8589, 0xF56E, 0xE54F, 0xD52C, 0xC50D
        .word   0x34E2, 0x24C3, 0x14A0, 0x0481, 0x7466, 0x6447, 0x5424, 0x4405
        .word   0xA7DB, 0xB7FA, 0x8799, 0x97B8, 0xE75F, 0xF77E, 0xC71D, 0xD73C
        .word   0x26D3, 0x36F2, 0x0691, 0x16B0, 0x6657, 0x7676, 0x4615, 0x5634
        .word   0xD94C, 0xC96D, 0xF90E, 0xE92F, 0x99C8, 0x89E9, 0xB98A, 0xA9AB
        .word   0x5844, 0x4865, 0x7806, 0x6827, 0x18C0, 0x08E1, 0x3882, 0x28A3
        .word   0xCB7D, 0xDB5C, 0xEB3F, 0xFB1E, 0x8BF9, 0x9BD8, 0xABBB, 0xBB9A
        .word   0x4A75, 0x5A54, 0x6A37, 0x7A16, 0x0AF1, 0x1AD0, 0x2AB3, 0x3A92
        .word   0xFD2E, 0xED0F, 0xDD6C, 0xCD4D, 0xBDAA, 0xAD8B, 0x9DE8, 0x8DC9
        .word   0x7C26, 0x6C07, 0x5C64, 0x4C45, 0x3CA2, 0x2C83, 0x1CE0, 0x0CC1
        .word   0xEF1F, 0xFF3E, 0xCF5D, 0xDF7C, 0xAF9B, 0xBFBA, 0x8FD9, 0x9FF8
        .word   0x6E17, 0x7E36, 0x4E55, 0x5E74, 0x2E93, 0x3EB2, 0x0ED1, 0x1EF0

; ---------------------------------------------------------------------------
; Where the messages lie, for a host program that shows them in its own
; window: the banner, the help text and the two trap messages.

msgtab: .word   banner, m_help, m_swi, m_ill

; ---------------------------------------------------------------------------
; interrupt vectors, 0xFFD6-0xFFFF

        .section .vectors, "a"
        .word   noint               ; SCI
        .word   noint               ; SPI
        .word   noint               ; pulse accumulator input edge
        .word   noint               ; pulse accumulator overflow
        .word   noint               ; timer overflow
        .word   noint               ; output compare 5
        .word   noint               ; output compare 4
        .word   noint               ; output compare 3
        .word   tocint              ; output compare 2
        .word   noint               ; output compare 1
        .word   noint               ; input capture 3
        .word   noint               ; input capture 2
        .word   noint               ; input capture 1
        .word   noint               ; real-time interrupt
        .word   noint               ; IRQ
        .word   noint               ; XIRQ
        .word   swiint              ; SWI
        .word   illint              ; illegal opcode
        .word   copint              ; COP watchdog
        .word   reset               ; clock monitor
        .word   reset               ; reset
