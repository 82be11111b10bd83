#!/usr/bin/env bash
# Builds the Debian package with cpack from this build tree and checks what a
# user's apt and a distribution's lintian see: the file name, the control
# fields, the dependencies against the libraries the binaries really load,
# the file list with owners and modes, no lintian errors, and the hardening
# each binary was built with.
# Usage: package_test.sh BUILD_DIR EXPECTED_FILE_LIST VERSION
source "$(dirname "$0")/checks.sh"
build=$(realpath "$1") expected=$2 version=$3

arch=$(dpkg --print-architecture)
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$scratch/out/quarvel_${version}_${arch}.deb
[[ -f $deb ]] || { ls "$scratch/out" >&2; fail "cpack made no $(basename "$deb")"; exit 1; }

# --- control fields --------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == quarvel ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[[ $(field Homepage) =~ ^https://[^/]+/ ]] || fail "Homepage '$(field Homepage)' is not an https address"
description=$(field Description)
[[ $(head -n1 <<<"$description") =~ [^[:space:]] ]] || fail "Description has no synopsis"
(($(wc -l <<<"$description") > 2)) || fail "Description has no extended text"

# Every library the binaries load comes from a package that Depends names:
# the owners of the sonames, found on this machine, not a copy of the list.
depends=$(field Depends)
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g')
dpkg-deb -x "$deb" "$scratch/root"
libraries=$(ldconfig -p)
for exe in "$scratch"/root/usr/bin/*; do
  for soname in $(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v s="$soname" '$1 == s {print $NF; exit}' <<<"$libraries")
    [[ -n $path ]] || { fail "$(basename "$exe") needs $soname, which this machine lacks"; continue; }
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null || true)
    owner=$(head -n1 <<<"$owner" | cut -d: -f1)
    [[ -n $owner ]] || { fail "no package owns $path"; continue; }
    grep -qxF "$owner" <<<"$depends_names" ||
      fail "$(basename "$exe") loads $soname from $owner, which Depends lacks: $depends"
  done
done
# A hand-written list would carry no versions; dpkg-shlibdeps gives libc6 one.
grep -qE '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends is not from dpkg-shlibdeps: $depends"

# --- file list, owners and modes -------------------------------------------------------
dpkg-deb -c "$deb" >"$scratch/contents"
awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' "$scratch/contents" | LC_ALL=C sort >"$scratch/found"
LC_ALL=C sort "$expected" >"$scratch/wanted"
diff -u "$scratch/wanted" "$scratch/found" >&2 || fail "package files differ from the list (- wanted, + found)"
awk '$2 != "root/root" {print "FAIL: " $6 " is owned by " $2; bad = 1} END {exit bad}' "$scratch/contents" >&2 ||
  fail "files not owned by root"
awk '{ want = ($1 ~ /^d/ || $6 ~ /^\.\/usr\/bin\//) ? "rwxr-xr-x" : "rw-r--r--"
       if (substr($1, 2) != want) { print "FAIL: " $6 " has mode " $1; bad = 1 } } END {exit bad}' \
  "$scratch/contents" >&2 || fail "files or folders with unusual modes"
for exe in "$scratch"/root/usr/bin/*; do
  if readelf -S "$exe" | grep -qE '\.debug_|\.symtab'; then fail "$(basename "$exe") is not stripped"; fi
done

# --- lintian ---------------------------------------------------------------------------
# Root is warned against but changes nothing for a binary package's checks.
# Every level, so that the hardening tags (some only informational) show.
lintian --no-cfg --display-level '>=pedantic' "$deb" >"$scratch/lintian" 2>/dev/null || true
if grep -q '^E:' "$scratch/lintian"; then
  fail "lintian reports errors:"
  grep '^E:' "$scratch/lintian" >&2
fi
grep '^W:' "$scratch/lintian" >&2 || true

# --- hardening ----------------------------------------------------------------------------
# What Debian's hardening=+all gives, seen in the shipped (stripped) binaries:
# lintian's hardening tags at every level, full RELRO (the segment and eager
# binding), stack canaries, and fortified libc calls.
grep 'hardening-' "$scratch/lintian" >"$scratch/hardening" || true
[[ ! -s $scratch/hardening ]] || { fail "lintian reports hardening tags:"; cat "$scratch/hardening" >&2; }
for exe in "$scratch"/root/usr/bin/*; do
  name=$(basename "$exe")
  readelf -lW "$exe" | grep -q 'GNU_RELRO' || fail "$name has no GNU_RELRO segment"
  readelf -dW "$exe" | grep -qE '\((FLAGS|FLAGS_1)\).*\b(BIND_NOW|NOW)\b' || fail "$name is not bound at start (no BIND_NOW)"
  imports=$(readelf --dyn-syms -W "$exe" | awk '$7 == "UND" {sub(/@.*/, "", $8); print $8}')
  grep -qx '__stack_chk_fail' <<<"$imports" || fail "$name does not import __stack_chk_fail (no stack protector)"
  grep -qE '^__[a-z0-9_]+_chk$' <<<"$imports" || fail "$name imports no fortified *_chk function"
done

finish "package: $(basename "$deb"), $(wc -l <"$scratch/found") files, all checks passed"
