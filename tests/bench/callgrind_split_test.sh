#!/usr/bin/env bash
# scripts/callgrind-split on a small hand-written profile whose split is
# known. Two paints, 9,600 instructions inside quarvel_measured_paints.
# Ours: 40 in it, 200 in PaintScene, 100 in DrawCylinder, and the 300 that
# sincosl (the maths library) spends for PaintScene: 640, 320 a paint,
# 6.67 %. The GL's: the calls from our code into ??? (1,000, of which the C
# library's memcpy for the GL is 100, and 7,960): 8,960, 4,480 a paint.
# The call to DrawCylinder follows one with a cob= line but has none itself:
# it stays in our object. The C library's start-up call from "(below main)"
# is the whole run, not a function of ours.
#
# usage: callgrind_split_test.sh SPLIT_SCRIPT PROFILE
set -euo pipefail
split=$1
profile=$2

fail=0
expect() {
  if ! grep -Eq -- "$1" <<<"$out"; then
    echo "missing: $1" >&2
    fail=1
  fi
}

out=$("$split" "$profile" /work/ours/quarvel-paint-loop 2 2>&1)
expect '^  whole paint \(PaintScene \+ glFinish\) +4,800$'
expect '^  our code +320 +6\.67 %'
expect '^  OpenGL, dispatch and driver +4,480 +93\.33 %$'
# Our functions alone, largest first.
listed=$(sed -n '/^Our code by function/,$p' <<<"$out" | tail -n +2 | tr -s ' ' | sed 's/^ //')
wanted=$'250 PaintScene()\n50 DrawCylinder(int, int, int, int, int, unsigned int)\n20 quarvel_measured_paints'
if [[ $listed != "$wanted" ]]; then
  echo "functions listed as ours:"$'\n'"$listed" >&2
  fail=1
fi
((fail)) && echo "--- output was:"$'\n'"$out" >&2

# What cannot be split is refused rather than guessed at.
refuse() {
  local why=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "accepted: $why" >&2
    fail=1
  fi
}
refuse "a profile of another program (no measured function of ours)" "$split" "$profile" /somewhere/else 2
refuse "a measured function that is not in the profile" "$split" "$profile" /work/ours/quarvel-paint-loop 2 main
refuse "a profile with two events" bash -c "sed 's/^events: Ir\$/events: Ir Dr/' '$profile' | '$split' /dev/stdin /work/ours/quarvel-paint-loop 2"
exit $fail
