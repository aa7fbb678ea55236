#!/bin/sh
# Rebuilds monitor11.bin, the 8 KB EPROM image (0xE000-0xFFFF) of monitor11.s,
# with the GNU binutils for the 68HC11 (Debian package binutils-m68hc1x).
#   --short-branches      never turn a relative branch into a jump behind our back
#   --strict-direct-mode  refuse "*addr" on instructions that have no direct mode
#   --gap-fill 0xff       the unused EPROM between the code and the vectors reads as erased
# The image is written beside this script, or into the directory given as the argument.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
m68hc11-as --short-branches --strict-direct-mode -o "$out/monitor11.o" "$here/monitor11.s"
m68hc11-ld -o "$out/monitor11.elf" -e 0xE000 -Ttext 0xE000 --section-start .vectors=0xFFD6 \
    "$out/monitor11.o"
m68hc11-objcopy -O binary --gap-fill 0xff "$out/monitor11.elf" "$out/monitor11.bin"
chmod 644 "$out/monitor11.bin"
rm -f "$out/monitor11.o" "$out/monitor11.elf"
