#!/usr/bin/env bash
# cmake --install into a scratch DESTDIR, then what a distribution checks on
# the result: the file list and modes, desktop-file-validate, appstreamcli,
# man --warnings and gzip -n, the hicolor icons (square RGBA PNGs on a clear
# ground, a small SVG that librsvg renders), binaries that need nothing from the build tree,
# and the desktop entry's StartupWMClass against the WM_CLASS that the
# installed program's window really carries.
# Usage: staged_install_test.sh BUILD_DIR EXPECTED_FILE_LIST APP_ID
source "$(dirname "$0")/checks.sh"
build=$(realpath "$1") expected=$2 app_id=$3

stage=$scratch/root
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$scratch/install.log"

# --- the file list and modes ---------------------------------------------------
(cd "$stage" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$scratch/found"
LC_ALL=C sort "$expected" >"$scratch/wanted"
if ! diff -u "$scratch/wanted" "$scratch/found" >&2; then
  fail "installed files differ from the list (- wanted, + found)"
fi
while read -r f; do
  [[ -e $stage/$f ]] || continue
  case $f in usr/bin/*) want=755 ;; *) want=644 ;; esac
  mode=$(stat -c %a "$stage/$f")
  [[ $mode == "$want" ]] || fail "$f has mode $mode, not $want"
done <"$scratch/wanted"

# --- desktop entry ---------------------------------------------------------------
desktop=$stage/usr/share/applications/$app_id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[[ -z $out ]] || fail "desktop-file-validate: $out"
# The program ends a launch itself (startup notification), so the entry says so.
for line in "Name=Quarvel Logo" "Exec=quarvel" "Icon=$app_id" "Terminal=false" "StartupNotify=true"; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
done

# --- AppStream ---------------------------------------------------------------------
metainfo=$stage/usr/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$scratch/as.log" 2>&1 ||
  { cat "$scratch/as.log" >&2; fail "appstreamcli validate rejects the metainfo"; }
# The tree check also ties the metainfo's launchable to the installed entry.
appstreamcli validate-tree --no-net "$stage" >"$scratch/astree.log" 2>&1 ||
  { cat "$scratch/astree.log" >&2; fail "appstreamcli validate-tree rejects the installed tree"; }
grep -qF "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"

# --- icons ---------------------------------------------------------------------------
# The desktop entry's Icon= finds these; ImageMagick reads the PNGs, librsvg
# renders the SVG, neither of them ours.
icons=$stage/usr/share/icons/hicolor
for png in "$icons"/*x*/apps/"$app_id".png; do
  dir=${png#"$icons"/} size=${dir%%x*} name=${dir%%/*}
  # IHDR: width and height big-endian, then bit depth 8 and colour type 6 (RGBA).
  bytes=($(od -An -tu1 -j16 -N10 "$png"))
  ((bytes[2] * 256 + bytes[3] == size && bytes[6] * 256 + bytes[7] == size)) || fail "$name icon is not ${size}x$size"
  ((bytes[8] == 8 && bytes[9] == 6)) || fail "$name icon is not 8-bit RGBA (depth ${bytes[8]}, colour type ${bytes[9]})"
  # Clear corners round an opaque emblem.
  read -r corners ink < <(identify -format '%[fx:p{0,0}.a+p{w-1,0}.a+p{0,h-1}.a+p{w-1,h-1}.a] %[fx:maxima.a]\n' "$png")
  [[ $corners == 0 ]] || fail "$name icon has opaque corners ($corners)"
  [[ $ink == 1 ]] || fail "$name icon has no opaque pixel"
done
svg=$icons/scalable/apps/$app_id.svg
[[ -f $svg ]] || fail "no scalable icon"
(($(stat -c %s "$svg") <= 16384)) || fail "the scalable icon is $(stat -c %s "$svg") bytes, more than 16 KiB"
head -c 300 "$svg" | grep -qE '<svg [^>]*width="([0-9.]+)(px)?" height="\1(px)?"' || fail "the scalable icon is not a square SVG"
if rsvg-convert -w 48 -h 48 "$svg" -o "$scratch/svg48.png" 2>"$scratch/rsvg.log"; then
  read -r corners ink < <(identify -format '%[fx:p{0,0}.a+p{47,0}.a+p{0,47}.a+p{47,47}.a] %[fx:maxima.a]\n' "$scratch/svg48.png")
  [[ $corners == 0 && $ink == 1 ]] || fail "the scalable icon at 48 px: corners $corners, most opaque $ink"
else
  cat "$scratch/rsvg.log" >&2
  fail "librsvg cannot render the scalable icon"
fi

# --- man pages ---------------------------------------------------------------------
for page in "$stage"/usr/share/man/man1/*.gz; do
  name=$(basename "$page")
  # gzip -n: byte 3 holds no FNAME flag and bytes 4-7 (the time stamp) are 0.
  read -r flags t0 t1 t2 t3 < <(od -An -tu1 -j3 -N5 "$page")
  if ((flags & 8)); then fail "$name stores a file name"; fi
  if ((t0 + t1 + t2 + t3 != 0)); then fail "$name stores a time stamp"; fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot format $name"
  [[ -z $warnings ]] || fail "man --warnings on $name: $warnings"
  # Each page documents what its program does: its name, and its options.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$name has no $section section"
  done
  grep -qE '^ +DISPLAY$' <<<"$text" || fail "$name does not describe DISPLAY"
done
snapshot_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$stage/usr/share/man/man1/quarvel-snapshot.1.gz" 2>/dev/null)
for option in "-o file" "--size WxH" "--format png|svg|pdf" "--samples n" \
  "--background white|transparent" "--view logo|emblem" "--help" "--version"; do
  # A short tag shares its line with the text after it.
  grep -qE "^ {7}$(sed 's/[|]/[|]/g' <<<"$option")( |\$)" <<<"$snapshot_page" ||
    fail "quarvel-snapshot(1) does not describe $option"
done

# --- the installed programs stand on their own ----------------------------------------
for exe in quarvel quarvel-snapshot; do
  if readelf -d "$stage/usr/bin/$exe" | grep -qE 'R(UN)?PATH'; then
    fail "$exe carries a library search path: $(readelf -d "$stage/usr/bin/$exe" | grep -E 'R(UN)?PATH')"
  fi
  if ldd "$stage/usr/bin/$exe" | grep -qF "$build"; then
    fail "$exe loads a library from the build tree"
  fi
done
(cd "$scratch" && "$stage/usr/bin/quarvel-snapshot" -o staged.png) || fail "the installed quarvel-snapshot failed"
# PNG signature, then IHDR's width and height, big-endian.
bytes=($(od -An -tx1 -N24 "$scratch/staged.png" 2>/dev/null))
[[ ${bytes[*]:0:8} == "89 50 4e 47 0d 0a 1a 0a" ]] || fail "the installed quarvel-snapshot wrote no PNG"
((${#bytes[@]} == 24 && 16#${bytes[18]}${bytes[19]} == 200 && 16#${bytes[22]}${bytes[23]} == 224)) ||
  fail "the installed quarvel-snapshot's PNG is not 200x224"

# --- StartupWMClass is the class the window really carries -----------------------------
# The installed program on its own private X server (xvfb-run picks a free
# display); WM_CLASS(STRING) = "instance", "class".
class=$(xvfb-run -a -s '-nolisten tcp -screen 0 640x480x24' bash -c '
  "$1" 2>/dev/null &
  window=$(timeout 20 xdotool search --sync --name "^Logo Quarvel\$" | head -n1)
  [[ -n $window ]] && xprop -id "$window" WM_CLASS
  kill $! && wait $!' _ "$stage/usr/bin/quarvel" 2>"$scratch/xvfb.log" |
  sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p') || true
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $class ]] || { cat "$scratch/xvfb.log" >&2; fail "the installed quarvel showed no window with a WM_CLASS"; }
[[ $class == "$wm_class" ]] || fail "StartupWMClass=$wm_class, but the window's WM_CLASS class is '$class'"

finish "staged install: $(wc -l <"$scratch/found") files, all checks passed"
