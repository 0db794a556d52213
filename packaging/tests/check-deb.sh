#!/usr/bin/env bash
# Checks the Debian package end to end on this machine: builds it (scripts/package), installs it
# system-wide with apt-get, checks that the installed window opens under Xvfb and that the
# installed hanverto-convert runs and converts, then removes the package and checks that its
# files are gone. It installs and removes a package, so it is not part of scripts/test. Run it
# as root where hanverto is not installed otherwise:
#
#   packaging/tests/check-deb.sh              build the package, then check it
#   packaging/tests/check-deb.sh FILE.deb     check a package already built
#
# Installs xvfb, xauth and x11-utils if they are missing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the dpkg lock for a while: wait for it rather than fail.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

step() { echo "== $*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' hanverto 2>/dev/null | grep -q 'install ok installed'; }

[ "$(id -u)" -eq 0 ] || fail "run as root: the package is installed system-wide"
installed && fail "hanverto is installed already; remove it first (apt-get remove hanverto)"

missing=()
for tool in xvfb-run:xvfb xauth:xauth xwininfo:x11-utils; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool##*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  step "building the package (scripts/package)"
  "$ROOT/scripts/package" >&2
  deb=$(ls "${BUILD_DIR:-$ROOT/build}"/hanverto_*.deb)
fi
[ -f "$deb" ] || fail "no package at $deb"
echo "package: $deb"
dpkg-deb -f "$deb" Depends Recommends Suggests

# The files the package holds (directories end in /), as absolute paths.
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\.##' | grep -v '/$')

work=$(mktemp -d)
cleanup() {
  # Leave the system as it was, also when a check fails half-way.
  if installed; then apt_get remove -y -qq hanverto >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

step "apt-get install $deb"
apt_get install -y -qq "$deb" >/dev/null
installed || fail "dpkg does not list hanverto as installed"
for file in $files; do [ -e "$file" ] || fail "$file missing after installation"; done
for program in /usr/bin/hanverto /usr/bin/hanverto-convert; do
  if ldd "$program" | grep -q 'not found'; then
    ldd "$program" | grep 'not found' >&2
    fail "$program lacks libraries"
  fi
done

step "hanverto-convert --help and a conversion"
/usr/bin/hanverto-convert --help | grep -q 'gb2big5' || fail "hanverto-convert --help shows no gb2big5"
# 这个 in GB is D5 E2 B8 F6; in Big5 with Traditional characters, 這個: B3 6F AD D3.
big5=$(printf '\xd5\xe2\xb8\xf6' | /usr/bin/hanverto-convert gb2big5 | od -An -tx1 | tr -d ' \n')
[ "$big5" = b36fadd3 ] || fail "hanverto-convert gb2big5 gave $big5, expected b36fadd3"

# Starts the installed window under Xvfb with the input-method module $1 (none: Qt's default),
# waits for its window, and leaves Qt's plugin log in $work/window-$1.log.
open_window() {
  # Qt picks its platform from the session as a desktop would: X11 through qt6-qpa-plugins.
  local im=$1 log=$work/window-$1.log
  local -a env_args=(-u QT_QPA_PLATFORM)
  if [ "$im" = none ]; then env_args+=(-u QT_IM_MODULE); else env_args+=(QT_IM_MODULE="$im"); fi
  env_args+=(QT_DEBUG_PLUGINS=1)
  env "${env_args[@]}" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    cd /; /usr/bin/hanverto >"$1" 2>&1 & pid=$!
    while [ $SECONDS -lt 20 ]; do
      if xwininfo -root -tree | grep -q "\"Hanverto\": (\"hanverto\""; then
        kill "$pid"; wait "$pid" 2>/dev/null; exit 0
      fi
      kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "hanverto exited with status $? before its window showed" >&2; exit 1; }
      sleep 0.1
    done
    echo "no window titled Hanverto within 20 s" >&2; kill "$pid"; exit 1' _ "$log" \
    || { grep -v '^qt\.core\.\(plugin\|library\)' "$log" 2>/dev/null | sed 's/^/  hanverto: /' >&2 || true
         fail "the installed window did not open (input method: $im)"; }
}
# The input-method module named $1 was loaded into the window of the last run with it.
im_module_loaded() {
  grep -q "/platforminputcontexts/$2\" loaded library" "$work/window-$1.log" \
    || fail "QT_IM_MODULE=$1: the window did not load $2"
}

step "the installed window opens under Xvfb"
open_window none
# Chinese input: the Qt 6 modules of IBus (in libqt6gui6) and of fcitx5 (fcitx5-frontend-qt6,
# recommended, so apt-get installed it) load into the window. No input-method daemon runs here,
# so this checks the modules match the window's Qt, not typing itself.
step "the IBus and fcitx5 input-method modules load into it"
open_window ibus
im_module_loaded ibus libibusplatforminputcontextplugin.so
if dpkg-query -W -f='${Status}' fcitx5-frontend-qt6 2>/dev/null | grep -q 'install ok installed'; then
  open_window fcitx
  im_module_loaded fcitx libfcitx5platforminputcontextplugin.so
else
  echo "fcitx5-frontend-qt6 not installed (recommends turned off?): its check skipped"
fi

step "apt-get remove hanverto"
apt_get remove -y -qq hanverto >/dev/null
installed && fail "hanverto still installed after apt-get remove"
for file in $files; do [ ! -e "$file" ] || fail "$file left behind after removal"; done
[ ! -e /usr/share/doc/hanverto ] || fail "/usr/share/doc/hanverto left behind after removal"

echo "package installs, runs and removes cleanly: $(basename "$deb")"
