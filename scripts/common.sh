# Shared by the scripts: install what is missing, then build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The Debian packages each job needs, one list a job (a job also needs the lists before it):
#   converter  scripts/packages/converter.txt   the compiler and CMake
#   window     scripts/packages/window.txt      Qt 6, its translations, the fonts
#   tests      scripts/debian-packages.txt      what the tests and benchmarks build with and call
#   dev        scripts/packages/dev.txt         clang and llvm, for the sanitizers and fuzzing
#   package    scripts/packages/package.txt     what CPack needs to make the .deb files
package_list() {
  case $1 in
    tests) echo "$ROOT/scripts/debian-packages.txt" ;;
    converter | window | dev | package) echo "$ROOT/scripts/packages/$1.txt" ;;
    *) echo "no package list named $1" >&2; return 2 ;;
  esac
}

# Installs the Debian packages of the lists named (converter, window, ...) that are not installed
# yet; does nothing (no apt-get at all) when every one is present.
ensure_packages() {
  local list wanted="" missing=()
  for list in "$@"; do
    list=$(package_list "$list") || return 2
    wanted+=" $(grep -v '^[[:space:]]*#' "$list" | tr -s '[:space:]' '\n' | sed '/^$/d')"
  done
  for pkg in $wanted; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The parts of the project a build folder is configured with, as CMake arguments:
#   converter  hanverto-convert alone (no Qt, no test libraries)
#   window     the window and the converter, without the tests and benchmarks
#   all        everything: the window, the tests and the benchmarks
parts_arguments() {
  case $1 in
    converter) echo "-DHANVERTO_BUILD_UI=OFF -DHANVERTO_BUILD_TESTS=OFF -DHANVERTO_BUILD_BENCH=OFF" ;;
    window) echo "-DHANVERTO_BUILD_UI=ON -DHANVERTO_BUILD_TESTS=OFF -DHANVERTO_BUILD_BENCH=OFF" ;;
    all) echo "-DHANVERTO_BUILD_UI=ON -DHANVERTO_BUILD_TESTS=ON -DHANVERTO_BUILD_BENCH=ON" ;;
  esac
}

# Configures $BUILD_DIR (default build/) with any extra CMake arguments given.
configure_tree() {
  cmake -S "$ROOT" -B "$(build_dir)" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} "$@" >/dev/null
}

# Configures and builds everything into $BUILD_DIR (default build/) with any extra CMake
# arguments given.
build_tree() {
  configure_tree "$@"
  cmake --build "$(build_dir)" --parallel "$(nproc)"
}

# Configures $BUILD_DIR with the parts named first (converter, window or all: parts_arguments)
# and builds only the targets named after it, and what they link.
build_targets() {
  local parts=$1
  shift
  configure_tree $(parts_arguments "$parts")
  cmake --build "$(build_dir)" --parallel "$(nproc)" --target "$@"
}

build_dir() { echo "${BUILD_DIR:-$ROOT/build}"; }
