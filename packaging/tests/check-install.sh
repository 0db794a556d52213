#!/usr/bin/env bash
# Installs a build into a scratch folder and checks the result: every file in its place, the
# installed converter runs, the desktop entry passes desktop-file-validate and the AppStream
# metainfo passes appstreamcli validate, each entry naming files that are really there.
#
#   packaging/tests/check-install.sh BUILD_DIR [--with-window]
#
# --with-window: the window was built, so its program, desktop entry, icons and metainfo are
# expected too. Needs desktop-file-utils and appstream.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [--with-window]" >&2; exit 2; }
BUILD=$1
WINDOW=0
[ "${2:-}" = "--with-window" ] && WINDOW=1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
APP_ID=io.github.hanverto.Hanverto

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$BUILD" --prefix "$stage/usr" >/dev/null
cd "$stage/usr"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The library's part: libhanverto1 and libhanverto-dev.
libdir=$(cd "$stage/usr" && dirname "$(find . -name 'libhanverto.so.1' | head -n 1)")
libdir=${libdir#./}
[ -n "$libdir" ] && [ "$libdir" != . ] || { echo "FAIL: no libhanverto.so.1 installed" >&2; exit 1; }
expected_library=(
  "$libdir/libhanverto.so.1"
  "$libdir/libhanverto.so"
  "$libdir/libhanverto.a"
  "$libdir/pkgconfig/hanverto.pc"
  "$libdir/cmake/Hanverto/HanvertoConfig.cmake"
  "$libdir/cmake/Hanverto/HanvertoConfigVersion.cmake"
  "$libdir/cmake/Hanverto/HanvertoTargets.cmake"
  include/hanverto/hanverto.h
  include/hanverto/hanverto.hpp
  share/doc/libhanverto1/copyright
  share/doc/libhanverto1/changelog.gz
  share/doc/libhanverto1/OPENCC-NOTICE.txt
  share/doc/libhanverto-dev/copyright
  share/doc/libhanverto-dev/changelog.gz
)

# The converter's part: the program, its man page, the changelog, the licences and notices.
doc=share/doc/hanverto-convert
expected=(
  bin/hanverto-convert
  "$doc/LICENSE"
  "$doc/OPENCC-NOTICE.txt"
  "$doc/JIEBA-NOTICE.txt"
  "$doc/WINDOWS-CODEPAGES-NOTICE.txt"
  "$doc/copyright"
  "$doc/changelog.gz"
)
[ -f "$ROOT/cli/hanverto-convert.1" ] && expected+=(share/man/man1/hanverto-convert.1.gz)
window_files=(
  bin/hanverto
  share/applications/hanverto.desktop
  share/icons/hicolor/16x16/apps/hanverto.png
  share/icons/hicolor/32x32/apps/hanverto.png
  share/icons/hicolor/48x48/apps/hanverto.png
  share/icons/hicolor/128x128/apps/hanverto.png
  share/icons/hicolor/scalable/apps/hanverto.svg
  "share/metainfo/$APP_ID.metainfo.xml"
  share/man/man1/hanverto.1.gz
  share/doc/hanverto/copyright
  share/doc/hanverto/changelog.gz
)
if [ $WINDOW = 1 ]; then
  expected+=("${window_files[@]}")
else
  # Without the window, nothing may point desktops at a program that is not there.
  for file in "${window_files[@]}"; do [ ! -e "$file" ] || fail "$file installed without the window"; done
fi
for file in "${expected[@]}" "${expected_library[@]}"; do [ -e "$file" ] || fail "missing $file"; done
# Installed without a search path of the build's, as Debian wants it.
if readelf -d "$libdir/libhanverto.so.1" bin/* | grep -Eq 'RPATH|RUNPATH'; then
  fail "an installed binary keeps a RPATH or RUNPATH"
fi
readelf -d "$libdir/libhanverto.so.1" | grep -q 'SONAME.*\[libhanverto.so.1\]' \
  || fail "libhanverto.so.1 has no SONAME libhanverto.so.1"
[ "$(stat -c %a "$(readlink -f "$libdir/libhanverto.so.1")")" = 644 ] \
  || fail "libhanverto.so.1 is not installed 0644"
# The installed programs find the installed library where the system's loader looks; here,
# where it was put.
export LD_LIBRARY_PATH=$stage/usr/$libdir
for program in bin/*; do [ -x "$program" ] || fail "$program is not executable"; done

# The installed converter, not the build's: it must run from where it was put.
if [ -x bin/hanverto-convert ]; then
  bin/hanverto-convert --help >"$stage/help.txt" 2>&1 || fail "bin/hanverto-convert --help exited $?"
  grep -q 'hanverto-convert' "$stage/help.txt" || fail "hanverto-convert --help printed no usage"
fi

# Each installed licence file is its source, byte for byte.
cmp -s "$doc/LICENSE" "$ROOT/LICENSE" || fail "installed LICENSE differs from the source"
cmp -s "$doc/OPENCC-NOTICE.txt" "$ROOT/conversion/generated/OPENCC-NOTICE.txt" \
  || fail "installed OPENCC-NOTICE.txt differs from the source"
grep -q '^License: Unicode-3.0' "$doc/copyright" && grep -q 'UNICODE LICENSE V3' "$doc/copyright" \
  || fail "copyright lacks the Unicode licence"

# Man pages and changelogs as Debian ships them: gzip without a name or time stamp, so that the
# same text always gives the same bytes; each page formats without warnings.
for file in share/man/man1/*.1.gz "$doc/changelog.gz" share/doc/hanverto/changelog.gz \
    share/doc/libhanverto1/changelog.gz share/doc/libhanverto-dev/changelog.gz; do
  [ -f "$file" ] || continue
  gzip -t "$file" || fail "$file is not valid gzip"
  # Bytes 4-7 of a gzip header are the time stamp; bit 3 of byte 3 says a name follows.
  header=$(od -An -tx1 -j3 -N5 "$file" | tr -d ' \n')
  [ "$header" = 0000000000 ] || fail "$file carries a name or time stamp (gzip -n not used)"
done
for page in share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null) \
    || fail "man could not format $page"
  [ -z "$warnings" ] || fail "man reports for $page: $warnings"
done
# The changelog's top entry is this version, signed by a maintainer with an address.
top=$(zcat "$doc/changelog.gz" | head -n 1)
case $top in "hanverto ($(sed -n 's/^project(Hanverto VERSION \([^ ]*\).*/\1/p' "$ROOT/CMakeLists.txt")) "*) ;;
  *) fail "changelog begins '$top', not this version" ;; esac
zcat "$doc/changelog.gz" | grep -Eq '^ -- [^<]+ <[^@> ]+@[^> ]+>  [A-Z][a-z]{2}, ' \
  || fail "changelog has no maintainer line with an address and date"

if [ $WINDOW = 1 ]; then
  desktop=share/applications/hanverto.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
  appstreamcli validate --no-net "share/metainfo/$APP_ID.metainfo.xml" \
    || fail "appstreamcli validate share/metainfo/$APP_ID.metainfo.xml"
  # What the entries name must exist in the same tree.
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', not installed in bin/"
  icon_name=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "share/icons/hicolor/16x16/apps/$icon_name.png" ] || fail "no 16x16 icon named '$icon_name'"
  grep -q "<launchable type=\"desktop-id\">hanverto.desktop</launchable>" "share/metainfo/$APP_ID.metainfo.xml" \
    || fail "the metainfo does not launch hanverto.desktop"
  grep -q '@HANVERTO_' "share/metainfo/$APP_ID.metainfo.xml" && fail "the metainfo has an unfilled @HANVERTO_...@"
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) of the installed tree failed" >&2
  exit 1
fi
echo "installed tree complete and valid ($( [ $WINDOW = 1 ] && echo 'window and converter' || echo 'converter only'))"
