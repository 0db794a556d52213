# Shared by the scripts: install what is missing, then build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages listed in scripts/debian-packages.txt that are not installed yet;
# does nothing (no apt-get at all) when every one is present.
ensure_packages() {
  local wanted missing=()
  wanted=$(grep -v '^[[:space:]]*#' "$ROOT/scripts/debian-packages.txt" | tr -s '[:space:]' '\n' | sed '/^$/d')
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

# Configures $BUILD_DIR and builds only the targets named (and what they link), not the tests
# and benchmarks.
build_targets() {
  configure_tree
  cmake --build "$(build_dir)" --parallel "$(nproc)" --target "$@"
}

build_dir() { echo "${BUILD_DIR:-$ROOT/build}"; }
