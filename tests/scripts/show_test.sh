#!/usr/bin/env bash
# scripts/show as a newcomer on a machine without a display runs it, with the
# package tools replaced by recording stand-ins that report nothing
# installed: what it asks apt to install holds what showing needs and none of
# the packages only the tests want, and it still writes the window's picture,
# frame and all, with the logo in it as quarvel-snapshot draws it.
# Usage: show_test.sh SOURCE_DIR SHOW_BUILD_DIR
source "$(dirname "$0")/../packaging/checks.sh"
source_dir=$(realpath "$1") tree=$2

# dpkg-query knows no package; apt-get notes its arguments and installs
# nothing (what is needed is on this machine already); sudo runs its command.
stand_ins=$scratch/bin
mkdir -p "$stand_ins"
cat >"$stand_ins/dpkg-query" <<'STAND_IN'
#!/bin/sh
echo "dpkg-query: no packages found matching $*" >&2
exit 1
STAND_IN
cat >"$stand_ins/apt-get" <<STAND_IN
#!/bin/sh
echo "\$*" >>"$scratch/apt-get.log"
STAND_IN
cat >"$stand_ins/sudo" <<'STAND_IN'
#!/bin/sh
exec "$@"
STAND_IN
chmod +x "$stand_ins"/*

out=$scratch/out
env -u DISPLAY PATH="$stand_ins:$PATH" QUARVEL_BUILD_DIR="$tree" QUARVEL_OUT_DIR="$out" \
  "$source_dir/scripts/show" >"$scratch/show.log" 2>&1 || { cat "$scratch/show.log" >&2; fail "scripts/show failed"; }

# --- what it asked for ------------------------------------------------------------
[[ -s $scratch/apt-get.log ]] || fail "scripts/show never asked apt-get to install anything"
asked=$(awk '$1 == "install" || / install / {for (i = 1; i <= NF; i++) if ($i !~ /^-/ && $i != "install" && $i !~ /=/) print $i}' \
  "$scratch/apt-get.log" | sort -u)
# A display of its own and a window manager are what the no-display path
# cannot do without.
for needed in xvfb openbox; do
  grep -qx "$needed" <<<"$asked" || fail "scripts/show does not ask for $needed"
done
# Only the tests run these.
for test_only in kwin-x11 kwin-wayland kwin-style-breeze mutter weston xwayland marco mate-themes \
    xfwm4 fluxbox fvwm twm i3-wm picom libgtest-dev libgmock-dev libbenchmark-dev valgrind \
    lintian bindfs diffoscope-minimal librsvg2-bin poppler-utils appstream desktop-file-utils; do
  grep -qx "$test_only" <<<"$asked" && fail "scripts/show asks for $test_only, which only the tests need"
done

# --- the picture ------------------------------------------------------------------
picture=$out/quarvel-window.png
if [[ ! -f $picture ]]; then
  fail "no $picture"
else
  # The outer frame, title bar included, is 200x224; openbox's default theme
  # frames a resizable client with 1 pixel at the sides, a 20-pixel title
  # and a 5-pixel handle at the bottom, so the client is 198x199 at 1,20.
  size=$(identify -format '%wx%h' "$picture")
  [[ $size == 200x224 ]] || fail "the picture is $size, not the 200x224 frame"
  convert "$picture" -crop 198x199+1+20 +repage "$scratch/client.png"
  "$tree/tools/snapshot/quarvel-snapshot" --size 198x199 -o "$scratch/snapshot.png"
  differing=$(compare -metric AE "$scratch/client.png" "$scratch/snapshot.png" "$scratch/difference.png" 2>&1 || true)
  [[ $differing == 0 ]] ||
    fail "the client in the picture differs from quarvel-snapshot's picture in $differing pixels"
fi

finish "show: asked for $(wc -l <<<"$asked") packages, none only for the tests; the window's picture is the logo"
