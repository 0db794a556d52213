#!/usr/bin/env bash
# Uses libhanverto as a program outside this tree does: installs the library's two components
# (libhanverto1, libhanverto-dev) into a scratch folder, builds a C program with
# `pkg-config --cflags --libs hanverto` and a C++ program with find_package(Hanverto) (shared and
# static) against that installation only, and runs them.
#
#   tests/library/check-outsider.sh BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$work/stage
for component in library dev; do
  DESTDIR=$stage cmake --install "$BUILD" --prefix /usr --component $component >/dev/null
done
pc=$(find "$stage" -name hanverto.pc | head -n 1)
[ -n "$pc" ] || fail "no hanverto.pc installed"
libdir=$(dirname "$(dirname "$pc")")
# The staged installation only: no headers or libraries of the source or build tree.
export PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_LIBDIR=$(dirname "$pc")
export LD_LIBRARY_PATH=$libdir

flags=$(pkg-config --cflags --libs hanverto) || fail "pkg-config does not know hanverto"
case $flags in *"$BUILD"*|*"$(cd "$HERE/../.." && pwd)"*) fail "pkg-config points into the tree: $flags" ;; esac
cc -std=c99 -pedantic -Wall -Wextra -Werror "$HERE/outsider/convert.c" $flags -o "$work/convert" \
  || fail "the C program does not build against the installed library"
out=$("$work/convert") || fail "the C program failed: $out"
echo "C, pkg-config: $out"
# (ldd's output is taken whole: grep -q may stop reading it early.)
loaded=$(ldd "$work/convert")
grep -q "libhanverto.so.1 => $libdir/" <<<"$loaded" || fail "the C program does not load the installed library: $loaded"

cmake -S "$HERE/outsider" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$stage/usr" -DCMAKE_BUILD_TYPE=Release \
  >"$work/cpp.log" 2>&1 || { cat "$work/cpp.log" >&2; fail "find_package(Hanverto) failed"; }
cmake --build "$work/cpp" >>"$work/cpp.log" 2>&1 || { cat "$work/cpp.log" >&2; fail "the C++ program does not build"; }
for program in user-shared user-static; do
  out=$("$work/cpp/$program") || fail "$program failed: $out"
  echo "C++, find_package ($program): $out"
done
loaded=$(ldd "$work/cpp/user-static")
grep -q libhanverto <<<"$loaded" && fail "user-static loads the shared library"
echo "the installed library builds and runs C and C++ programs"
