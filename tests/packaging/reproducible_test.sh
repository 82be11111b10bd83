#!/usr/bin/env bash
# Builds the Debian package again from the same source, as another machine
# would, and checks that it is the same bytes as the package of this build
# tree: the source in a folder of another name and length, the tests left
# out, built under the other umask (022 or 002), in another time zone and
# locale, with the same SOURCE_DATE_EPOCH. Where they differ, diffoscope says
# where.
# Usage: reproducible_test.sh SOURCE_DIR BUILD_DIR VERSION
source "$(dirname "$0")/checks.sh"
source_dir=$(realpath "$1") build_dir=$(realpath "$2") version=$3
arch=$(dpkg --print-architecture)
export SOURCE_DATE_EPOCH=1797500000

# This tree's package first: it was built under whatever umask, zone and
# locale its builder had, so the other build takes the other umask and a zone
# and locale that are not this process's.
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/tree-out" >"$scratch/tree-cpack.log" 2>&1 ||
  { cat "$scratch/tree-cpack.log" >&2; fail "cpack of $build_dir failed"; finish ""; }
# Each judged by what this tree's files, the clock and the calendar say here,
# not by variables that may be unset.
tree_mode=$(stat -c %a "$build_dir/CMakeCache.txt")
mask=022 want_mode=644
[[ $tree_mode == "$want_mode" ]] && mask=002 want_mode=664
zone=Asia/Tokyo
[[ $(date +%z) == $(TZ=$zone date +%z) ]] && zone=America/Sao_Paulo
here_january=$(date -u -d @0 +%B)
locale=de_DE.UTF-8 january=Januar
[[ $here_january == "$january" ]] && locale=fr_FR.UTF-8 january=janvier

# The source as it stands, tracked files and new ones alike (a build tree
# inside it is not copied).
files=$scratch/files
git -C "$source_dir" ls-files -z --cached --others --exclude-standard >"$files"

# A locale other than C, made here: the machine may have none.
mkdir -p "$scratch/locales"
localedef -i "${locale%.UTF-8}" -f UTF-8 "$scratch/locales/$locale" 2>"$scratch/localedef.log" ||
  { cat "$scratch/localedef.log" >&2; fail "could not make the $locale locale"; finish ""; }

other=$scratch/the-other-machine
mkdir -p "$other/src"
(cd "$source_dir" && xargs -0 -a "$files" cp --parents --no-dereference -t "$other/src" 2>/dev/null) ||
  { fail "could not copy the source to $other/src"; finish ""; }
(
  umask "$mask"
  # No cached object may stand in for a compile: it would hide a path that
  # the compiler writes into its output.
  export TZ=$zone LOCPATH=$scratch/locales LC_ALL=$locale CCACHE_DISABLE=1
  cmake -S "$other/src" -B "$other/build" -GNinja -DBUILD_TESTING=OFF &&
    cmake --build "$other/build" -j "$(nproc)" &&
    cpack --config "$other/build/CPackConfig.cmake" -G DEB -B "$other/out"
) >"$other/log" 2>&1 || { tail -n 30 "$other/log" >&2; fail "the other build failed"; finish ""; }

# The other build really was made differently: its umask shows in its tree's
# files; the locale is one the C library takes.
[[ $(LOCPATH=$scratch/locales LC_ALL=$locale date -u -d @0 +%B) == "$january" ]] ||
  fail "the $locale locale made here does not take"
[[ $(stat -c %a "$other/build/CMakeCache.txt") == "$want_mode" ]] ||
  fail "the other tree was not made under umask $mask"

first=$scratch/tree-out/quarvel_${version}_${arch}.deb
second=$other/out/quarvel_${version}_${arch}.deb
[[ -f $first && -f $second ]] || { fail "a build made no $(basename "$first")"; finish ""; }
if ! cmp -s "$first" "$second"; then
  fail "the two packages differ"
  if command -v diffoscope >/dev/null; then
    diffoscope --no-progress --text - "$first" "$second" >&2 || true
  else
    cmp -l "$first" "$second" | head -n 20 >&2 || true
  fi
fi
finish "reproducible: $(basename "$first"), $(stat -c %s "$first") bytes, the same from this tree and from another (umask $mask, $zone, $locale)"
