#!/usr/bin/env bash
# Checks the Debian packages end to end on this machine: builds them (scripts/package), runs
# lintian on them (libhanverto1 and libhanverto-dev, found beside the converter's, too), installs hanverto-convert alone and checks that it converts without Qt or
# fonts, then installs hanverto beside it and checks that the window opens under a private Xvfb
# screen and loads the input-method modules, then removes both and checks that nothing of
# theirs is left. It installs and removes packages, so it is not part of scripts/test. Run it
# as root where neither package is installed otherwise:
#
#   packaging/tests/check-deb.sh                          build the packages, then check them
#   packaging/tests/check-deb.sh CONVERT.deb WINDOW.deb   check packages already built
#
# Installs xvfb, x11-utils and lintian if they are missing (and leaves them). The packages that
# installing ours pulls in (Qt, fonts, fcitx5's module) are purged again at the end.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the dpkg lock for a while: wait for it rather than fail.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

step() { echo "== $*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# Nothing of package $1 known to dpkg, not even its configuration files.
gone() { ! dpkg-query -W -f='${Status}' "$1" >/dev/null 2>&1 || dpkg-query -W -f='${Status}' "$1" | grep -q 'not-installed'; }

[ "$(id -u)" -eq 0 ] || fail "run as root: the packages are installed system-wide"
for package in hanverto hanverto-convert; do
  installed "$package" && fail "$package is installed already; remove it first (apt-get remove $package)"
done

missing=()
for tool in Xvfb:xvfb xwininfo:x11-utils lintian:lintian; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool##*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ $# -ge 2 ]; then
  convert_deb=$(realpath "$1")
  window_deb=$(realpath "$2")
else
  step "building the packages (scripts/package)"
  "$ROOT/scripts/package" >&2
  dir=${BUILD_DIR:-$ROOT/build}
  convert_deb=$(ls "$dir"/hanverto-convert_*.deb)
  window_deb=$(ls "$dir"/hanverto_*.deb)
fi
# The library's packages lie beside the converter's.
library_deb=$(ls "$(dirname "$convert_deb")"/libhanverto1_*.deb 2>/dev/null | head -n 1)
dev_deb=$(ls "$(dirname "$convert_deb")"/libhanverto-dev_*.deb 2>/dev/null | head -n 1)
for deb in "$convert_deb" "$window_deb" "$library_deb" "$dev_deb"; do [ -f "$deb" ] || fail "no package at $deb"; done
[ "$(dpkg-deb -f "$convert_deb" Package)" = hanverto-convert ] || fail "$convert_deb is not hanverto-convert"
[ "$(dpkg-deb -f "$window_deb" Package)" = hanverto ] || fail "$window_deb is not hanverto"
for deb in "$library_deb" "$dev_deb" "$convert_deb" "$window_deb"; do
  echo "package: $deb"
  dpkg-deb -f "$deb" Depends Recommends Suggests | sed 's/^/  /'
done

step "lintian (no errors, no warnings)"
# Lintian warns when it runs as root; that line says nothing about the packages.
if ! lintian --fail-on error,warning "$library_deb" "$dev_deb" "$convert_deb" "$window_deb" 2> >(grep -v 'running with root privileges' >&2); then
  fail "lintian reports errors or warnings"
fi

# The files each package holds (directories end in /), as absolute paths.
package_files() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's#^\.##' | grep -v '/$'; }
convert_files=$(package_files "$convert_deb")
window_files=$(package_files "$window_deb")

# The converter's package has neither Qt nor fonts in its dependencies.
if dpkg-deb -f "$convert_deb" Depends Recommends | grep -Eiq 'qt|font'; then
  fail "hanverto-convert depends on Qt or fonts: $(dpkg-deb -f "$convert_deb" Depends Recommends)"
fi
version=$(dpkg-deb -f "$window_deb" Version)
dpkg-deb -f "$window_deb" Depends | grep -q "hanverto-convert (= $version)" \
  || fail "hanverto does not depend on hanverto-convert (= $version)"

work=$(mktemp -d)
pulled_in=$work/pulled-in
: >"$pulled_in"
xvfb_pid=
cleanup() {
  # Leave the system as it was, also when a check fails half-way.
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  local leftover=()
  for package in $( (echo hanverto; echo hanverto-convert; echo libhanverto-dev; echo libhanverto1
                      cat "$pulled_in") | sort -u); do
    installed "$package" && leftover+=("$package")
  done
  if [ ${#leftover[@]} -gt 0 ]; then
    echo "== purging what the check installed: ${leftover[*]}"
    apt_get purge -y -qq "${leftover[@]}" >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Installs the package files given with apt-get, first noting which packages that pulls in.
apt_install() {
  # "Inst name [old version] ..." is an upgrade of a package that was there before: not ours.
  apt_get install -s "$@" 2>/dev/null | awk '/^Inst / && $3 !~ /^\[/ {print $2}' >>"$pulled_in"
  apt_get install -y -qq "$@" >/dev/null
}

step "apt-get install hanverto-convert with its library alone"
apt_install "$library_deb" "$convert_deb"
installed hanverto-convert || fail "dpkg does not list hanverto-convert as installed"
for file in $convert_files; do [ -e "$file" ] || fail "$file missing after installation"; done
if ldd /usr/bin/hanverto-convert | grep -q 'not found'; then
  ldd /usr/bin/hanverto-convert | grep 'not found' >&2
  fail "/usr/bin/hanverto-convert lacks libraries"
fi
ldd /usr/bin/hanverto-convert | grep -qi 'qt' && fail "/usr/bin/hanverto-convert links Qt"
if grep -Ei '^(libqt|qt6|fonts-)' "$pulled_in"; then fail "installing hanverto-convert pulled in Qt or fonts"; fi

step "hanverto-convert --help, its man page and a conversion"
/usr/bin/hanverto-convert --help | grep -q 'gb2big5' || fail "hanverto-convert --help shows no gb2big5"
# 这个 in GB is D5 E2 B8 F6; in Big5 with Traditional characters, 這個: B3 6F AD D3.
big5=$(printf '\xd5\xe2\xb8\xf6' | /usr/bin/hanverto-convert gb2big5 | od -An -tx1 | tr -d ' \n')
[ "$big5" = b36fadd3 ] || fail "hanverto-convert gb2big5 gave $big5, expected b36fadd3"
if command -v man >/dev/null; then
  MANWIDTH=80 man hanverto-convert 2>/dev/null | grep -q gb2big5 || fail "man hanverto-convert shows no gb2big5"
fi

step "apt-get install hanverto"
apt_install "$window_deb"
installed hanverto || fail "dpkg does not list hanverto as installed"
for file in $window_files; do [ -e "$file" ] || fail "$file missing after installation"; done
if ldd /usr/bin/hanverto | grep -q 'not found'; then
  ldd /usr/bin/hanverto | grep 'not found' >&2
  fail "/usr/bin/hanverto lacks libraries"
fi

# A private X server on the first free display: Xvfb picks the number itself and writes it to
# the descriptor given with -displayfd once it accepts connections, so another X server on the
# machine (or another run of this check) can never be in the way.
step "starting Xvfb on a free display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb exited before it gave a display"; }
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display within 10 s"
display=:$(head -n 1 "$work/display")
echo "display $display"

# Starts the installed window on the private display with the input-method module $1 (none:
# Qt's default), waits for its window, and leaves Qt's plugin log in $work/window-$1.log.
open_window() {
  # Qt picks its platform from the session as a desktop would: X11 through qt6-qpa-plugins.
  local im=$1 log=$work/window-$1.log
  # env takes its -u options before the assignments.
  local -a env_args=(-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY)
  if [ "$im" = none ]; then env_args+=(-u QT_IM_MODULE); else env_args+=(QT_IM_MODULE="$im"); fi
  env_args+=(DISPLAY="$display" QT_DEBUG_PLUGINS=1)
  env "${env_args[@]}" bash -c '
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
if installed fcitx5-frontend-qt6; then
  open_window fcitx
  im_module_loaded fcitx libfcitx5platforminputcontextplugin.so
else
  echo "fcitx5-frontend-qt6 not installed (recommends turned off?): its check skipped"
fi
if command -v man >/dev/null; then
  MANWIDTH=80 man hanverto 2>/dev/null | grep -q QT_IM_MODULE || fail "man hanverto says nothing of QT_IM_MODULE"
fi
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

# Removing the window leaves the converter working; removing both leaves nothing of either.
step "apt-get remove hanverto"
apt_get remove -y -qq hanverto >/dev/null
gone hanverto || fail "dpkg still knows hanverto after apt-get remove: $(dpkg-query -W -f='${Status}' hanverto)"
for file in $window_files; do [ ! -e "$file" ] || fail "$file left behind after removal"; done
[ ! -e /usr/share/doc/hanverto ] || fail "/usr/share/doc/hanverto left behind after removal"
big5=$(printf '\xd5\xe2\xb8\xf6' | /usr/bin/hanverto-convert gb2big5 | od -An -tx1 | tr -d ' \n')
[ "$big5" = b36fadd3 ] || fail "hanverto-convert stopped working when hanverto was removed"

step "apt-get remove hanverto-convert"
apt_get remove -y -qq hanverto-convert >/dev/null
gone hanverto-convert \
  || fail "dpkg still knows hanverto-convert after apt-get remove: $(dpkg-query -W -f='${Status}' hanverto-convert)"
for file in $convert_files; do [ ! -e "$file" ] || fail "$file left behind after removal"; done
[ ! -e /usr/share/doc/hanverto-convert ] || fail "/usr/share/doc/hanverto-convert left behind after removal"

step "apt-get remove libhanverto1"
apt_get remove -y -qq libhanverto1 >/dev/null
gone libhanverto1 || fail "dpkg still knows libhanverto1 after apt-get remove"
[ ! -e /usr/share/doc/libhanverto1 ] || fail "/usr/share/doc/libhanverto1 left behind after removal"

echo "packages pass lintian, install, run and remove cleanly: $(basename "$convert_deb") $(basename "$window_deb")"
