#!/bin/sh
# An installer whose last stream crosses 2 GiB, built by the native sfxpack
# and read by the engine as a Windows program (sfxpack.exe extract, the
# engine the installer runs) under the 64-bit Wine and the private 32-bit
# one: the last entry must come out byte for byte. The streams of such an
# installer start below 2 GiB, as the format asks, while their data runs on
# past it.
#
#   large_archive_test.sh SOURCE_DIR SFXPACK SFXPACK_X64_EXE SFXPACK_X86_EXE WORK_DIR
#
# Needs about 7 GB free in WORK_DIR and a few minutes; everything it makes
# there is removed at the end, whatever the outcome. Run by `make test-large`.
# Prints "N passed, N failed" last; exits 1 when a check failed.
set -eu
source_dir="$1" sfxpack="$2" exe_x64="$3" exe_x86="$4" work="$5"

needed_kb=$((7 * 1024 * 1024))
mkdir -p "$work"
work="$(cd "$work" && pwd)/large-archive.$$"
available_kb=$(df -Pk "$(dirname "$work")" | awk 'NR == 2 { print $4 }')
if [ "$available_kb" -lt "$needed_kb" ]; then
  echo "large_archive_test: needs 7 GB free beside $work, has $((available_kb / 1024)) MB" >&2
  exit 1
fi
mkdir "$work"
cleanup() {
  for prefix in "$work"/prefix-*; do
    [ -d "$prefix" ] && "$source_dir/scripts/wine-session" stop "$prefix" >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

passed=0 failed=0
check() {  # check WHAT COMMAND...: runs COMMAND, counts and tells the outcome
  what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}

# 2000 MiB and 100 MiB of incompressible data: with the stub in front, the
# second stream starts just below 2^31 and ends some 100 MiB above it.
head -c $((2000 * 1024 * 1024)) /dev/urandom >"$work/first.bin"
head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/last.bin"
check "the native sfxpack builds the installer" \
  "$sfxpack" build -q -j 2 -o "$work/large.exe" --arch x64 --any-payload "$work/first.bin" "$work/last.bin"
rm -f "$work/first.bin"

# The last entry's offset and compressed size, from the list's entry line.
listing="$("$sfxpack" list -q "$work/large.exe")"
last_offset=$(echo "$listing" | awk -F '\t' '$2 == "last.bin" { print $5 }')
last_compressed=$(echo "$listing" | awk -F '\t' '$2 == "last.bin" { print $4 }')
crosses() {
  [ -n "$last_offset" ] && [ "$last_offset" -lt 2147483648 ] &&
    [ $((last_offset + last_compressed)) -gt 2147483648 ]
}
check "the last stream starts below 2 GiB and ends beyond it ($last_offset + $last_compressed)" crosses

extract_with() {  # extract_with ARCH WINE EXE: the last entry out, compared
  arch="$1" wine="$2" exe="$3"
  prefix="$work/prefix-$arch"
  "$source_dir/scripts/wine-session" start "$prefix" "$arch" || return 1
  mkdir -p "$work/out-$arch"
  WINEPREFIX="$prefix" "$source_dir/scripts/wine-run" "$wine" "$exe" extract -q -j 1 \
    "Z:$(echo "$work/large.exe" | tr / '\\')" "Z:$(echo "$work/out-$arch" | tr / '\\')" last.bin || return 1
  cmp "$work/last.bin" "$work/out-$arch/last.bin" || return 1
  rm -rf "$work/out-$arch"
  "$source_dir/scripts/wine-session" stop "$prefix" >/dev/null 2>&1 || true
}
check "the 64-bit engine under Wine extracts the stream that crosses 2 GiB" \
  extract_with win64 wine "$exe_x64"
check "the 32-bit engine under the 32-bit Wine extracts the stream that crosses 2 GiB" \
  extract_with win32 "$source_dir/scripts/wine32" "$exe_x86"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
