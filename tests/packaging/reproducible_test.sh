#!/usr/bin/env bash
# Builds the Debian package twice from the same source, as two different
# machines would, and checks that the two are the same bytes: the source in
# folders of different names and lengths, built under umask 022 and 002, in
# different time zones and locales, with the same SOURCE_DATE_EPOCH. Where
# they differ, diffoscope says where.
# Usage: reproducible_test.sh SOURCE_DIR VERSION
source "$(dirname "$0")/checks.sh"
source_dir=$(realpath "$1") version=$2
arch=$(dpkg --print-architecture)
export SOURCE_DATE_EPOCH=1797500000

# The source as it stands, tracked files and new ones alike (a build tree
# inside it is not copied).
files=$scratch/files
git -C "$source_dir" ls-files -z --cached --others --exclude-standard >"$files"

# A locale other than C, made here: the machine may have none.
mkdir -p "$scratch/locales"
localedef -i de_DE -f UTF-8 "$scratch/locales/de_DE.UTF-8" 2>"$scratch/localedef.log" ||
  { cat "$scratch/localedef.log" >&2; fail "could not make the de_DE.UTF-8 locale"; exit 1; }

# build NAME UMASK TZ LOCALE: copies the source to $scratch/NAME/src, builds
# the programs there and makes the package in $scratch/NAME/out.
build() {
  local name=$1 mask=$2 zone=$3 locale=$4 tree=$scratch/$1
  mkdir -p "$tree/src"
  (cd "$source_dir" && xargs -0 -a "$files" cp --parents --no-dereference -t "$tree/src" 2>/dev/null) ||
    { fail "could not copy the source to $tree/src"; return; }
  (
    umask "$mask"
    # No cached object may stand in for a compile: it would hide a path
    # that the compiler writes into its output.
    export TZ=$zone LOCPATH=$scratch/locales LC_ALL=$locale CCACHE_DISABLE=1
    cmake -S "$tree/src" -B "$tree/build" -GNinja -DBUILD_TESTING=OFF &&
      cmake --build "$tree/build" -j "$(nproc)" &&
      cpack --config "$tree/build/CPackConfig.cmake" -G DEB -B "$tree/out"
  ) >"$tree/log" 2>&1 || { tail -n 30 "$tree/log" >&2; fail "build $name failed"; }
}
build a 022 UTC C.UTF-8
build the-second-tree 002 Asia/Tokyo de_DE.UTF-8
((failures == 0)) || finish ""

# The two really were built differently: the umask shows in the trees'
# files; the locale is one the C library takes.
[[ $(LOCPATH=$scratch/locales LC_ALL=de_DE.UTF-8 date -u -d @0 +%B) == Januar ]] ||
  fail "the de_DE.UTF-8 locale made here does not take"
[[ $(stat -c %a "$scratch/a/build/CMakeCache.txt") == 644 ]] || fail "the first tree was not made under umask 022"
[[ $(stat -c %a "$scratch/the-second-tree/build/CMakeCache.txt") == 664 ]] || fail "the second tree was not made under umask 002"

first=$scratch/a/out/quarvel_${version}_${arch}.deb
second=$scratch/the-second-tree/out/quarvel_${version}_${arch}.deb
[[ -f $first && -f $second ]] || { fail "a build made no $(basename "$first")"; finish ""; }
if ! cmp -s "$first" "$second"; then
  fail "the two packages differ"
  if command -v diffoscope >/dev/null; then
    diffoscope --no-progress --text - "$first" "$second" >&2 || true
  else
    cmp -l "$first" "$second" | head -n 20 >&2 || true
  fi
fi
finish "reproducible: $(basename "$first"), $(stat -c %s "$first") bytes, the same from both builds"
