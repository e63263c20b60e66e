#!/bin/sh
# The program started from an installation whose data is missing, cut short
# or garbled: it must end at once with a failure status and say what is
# wrong on standard error, without opening its window.
#
#   damagedcontent.sh PROGRAM WORK
set -u
program=$1 work=$2
rm -rf "$work"
failed=0
for case in missing truncated garbled; do
  game="$work/$case"
  mkdir -p "$game/assets" "$work/data"
  # A link keeps the copy cheap; /proc/self/exe of a hard link is the link.
  ln "$program" "$game/hollowmere" 2>/dev/null || cp "$program" "$game/hollowmere"
  printf '<settings/>\n' >"$game/assets/settings.xml"
  case $case in
  truncated) printf 'QZPK\001\000\000\000\024scripts/mainloop.lua\034\000\000\000\100\000\000\000return' \
               >"$game/assets/assets.qzp" ;;
  garbled) printf 'PK\003\004garbled bytes' >"$game/assets/assets.qzp" ;;
  esac
  XDG_DATA_HOME="$work/data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$game/hollowmere" >"$work/$case.out" 2>"$work/$case.err"
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "$case: the program ended with status $status"
    failed=1
  fi
  if ! grep -q "assets" "$work/$case.err"; then
    echo "$case: nothing said on standard error:"
    cat "$work/$case.err"
    failed=1
  fi
  case $case in
  missing) expected="data is missing" ;;
  *) expected="assets.qzp: " ;;
  esac
  grep -q "$expected" "$work/$case.err" || { echo "$case: expected '$expected' in:"; cat "$work/$case.err"; failed=1; }
done
if find "$work/data" -name logfile.txt | grep -q .; then
  echo "the engine started although the data is unusable"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "damagedcontent: passed"
exit "$failed"
