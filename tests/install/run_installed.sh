#!/bin/sh
# Installs the program as a user would, then runs the installed program.
#   run_installed.sh install CMAKE BUILD_DIR SOURCE_DIR    cmake --install into a new prefix
#   run_installed.sh package CPACK BUILD_DIR SOURCE_DIR    cpack -G DEB, unpacked with dpkg-deb -x
#   run_installed.sh build - BUILD_DIR SOURCE_DIR          the build tree itself, laid out the same
# Checks that exactly the expected files are installed, and that from a
# directory without an opcode table the installed program disassembles the
# bundled example into the golden console and source file, reading the table
# installed with it; with a table in the directory, that one is read; with
# CPU 6301, the installed 6301.op.
set -eu
mode=$1 tool=$2 build=$3 source=$4
golden=$source/tests/data/golden/bundled-example
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

case $mode in
install)
  prefix=$work/prefix
  "$tool" --install "$build" --prefix "$prefix" >/dev/null
  ;;
package)
  "$tool" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
  set -- "$work"/package/*.deb
  [ $# = 1 ] && [ -f "$1" ] || fail "cpack made no single package: $*"
  deb=$1
  [ "$(dpkg-deb -f "$deb" Package)" = korvaten ] || fail "package name"
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
    fail "files not owned by root in the package"
  dpkg-deb -x "$deb" "$work/root"
  prefix=$work/root/usr
  ;;
build)
  prefix=$build
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
prefix=$(cd "$prefix" && pwd -P)

# Exactly these files, the licence under Debian's name; the build tree holds
# the program's data as an installation does, beside everything else.
data_files='./share/korvaten/6301.op ./share/korvaten/6800-vectors.ctl ./share/korvaten/6800.op
  ./share/korvaten/6801-registers.ctl ./share/korvaten/6801-vectors.ctl ./share/korvaten/6801.op
  ./share/korvaten/KORVATEN.OP ./share/korvaten/hc11-registers.ctl ./share/korvaten/hc11-vectors.ctl'
if [ "$mode" = build ]; then
  (cd "$prefix" && find ./share/korvaten ! -type d | sort) >"$work/files"
  printf '%s\n' $data_files >"$work/expected-files"
else
  (cd "$prefix" && find . ! -type d | sort) >"$work/files"
  printf '%s\n' ./bin/korvaten ./share/doc/korvaten/README.md ./share/doc/korvaten/copyright $data_files \
    ./share/man/man1/korvaten.1 >"$work/expected-files"
fi
diff -u "$work/expected-files" "$work/files" || fail "installed files"
program=$prefix/bin/korvaten
[ -x "$program" ] || fail "program not executable"
for table in KORVATEN.OP 6800.op 6801.op 6301.op; do
  cmp "$prefix/share/korvaten/$table" "$source/data/$table"
done
for snippet in hc11-registers.ctl hc11-vectors.ctl 6800-vectors.ctl 6801-vectors.ctl 6801-registers.ctl; do
  cmp "$prefix/share/korvaten/$snippet" "$source/examples/$snippet"
done
if [ "$mode" != build ]; then
  cmp "$prefix/share/man/man1/korvaten.1" "$source/man/korvaten.1"
  cmp "$prefix/share/doc/korvaten/README.md" "$source/README.md"
  # The copyright file holds the licence word for word after its header.
  tail -n "$(wc -l <"$source/LICENSE")" "$prefix/share/doc/korvaten/copyright" | cmp - "$source/LICENSE" ||
    fail "the copyright file does not end in the licence"
fi

# Runs the job in $1 with the program $2; the console goes to $1/console.
run() {
  status=0
  (cd "$1" && "$2" monitor11.ctl >console) || status=$?
}

# The example from a directory without a table or the register names that
# it includes, the program called by its full name and through a link
# elsewhere (both are found from the program itself, not from the name it
# was called by).
mkdir "$work/links"
ln -s "$program" "$work/links/korvaten"
for called in "$program" "$work/links/korvaten"; do
  rm -rf "$work/job" && mkdir "$work/job"
  cp "$source/examples/monitor11.ctl" "$source/examples/monitor11.bin" "$work/job/"
  run "$work/job" "$called"
  [ $status = 0 ] || fail "$called: exit status $status"
  cmp "$work/job/console" "$golden/expected.console" || fail "$called: console differs from the golden file"
  cmp "$work/job/monitor11.asm" "$golden/expected.monitor11.asm" || fail "$called: source differs from the golden file"
done

# A table of the job's own is read instead of the installed one.
printf '1 $39 $00 $01 rts\n0\n' >"$work/job/KORVATEN.OP"
run "$work/job" "$program"
[ $status = 0 ] || fail "with the job's table: exit status $status"
grep -qx 'Reading Opcodes File\.\.\.1 opcodes read\.' "$work/job/console" ||
  fail "the job's own table was not read"

# Another CPU's table is found installed too; so is the 68HC11's, which
# the GNU form of that CPU's source reads beside it.
rm -rf "$work/job" && mkdir "$work/job"
cp "$source/examples/monitor11.ctl" "$source/examples/monitor11.bin" "$work/job/"
printf 'CPU 6301\nSYNTAX GNU\n' >>"$work/job/monitor11.ctl"
run "$work/job" "$program"
[ $status = 0 ] || fail "CPU 6301: exit status $status"
grep -qx 'Reading Opcodes File\.\.\.230 opcodes read\.' "$work/job/console" &&
  grep -qx '        CPU: HD6301' "$work/job/console" || fail "CPU 6301: the installed 6301.op was not read"

# --help names the installed table where it is; --version is the banner.
"$program" --help >"$work/help" || fail "--help: exit status $?"
grep -qxF "else $prefix/share/korvaten/KORVATEN.OP (installed with the program)." "$work/help" ||
  { cat "$work/help"; fail "--help does not name the installed table"; }
"$program" --version >"$work/version" || fail "--version: exit status $?"
head -n 3 "$golden/expected.console" | cmp - "$work/version" || fail "--version is not the banner"
echo "passed: $mode"
