#!/usr/bin/env bash
# Makes the Debian package, installs it with apt, checks what it put in place and that the
# installed program starts and quits, then removes it and checks that nothing of it is left.
# It changes the machine, so it runs only as root where QUORVANE_PACKAGE_TEST=1 says that is
# fine (scripts/test, on CI's throwaway machine) and never over a quorvane someone installed.
# Usage: deb_roundtrip.sh BUILD_DIR. Exit 77 (skipped) with the reason otherwise.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "skipped: $*"; exit 77; }
[ "${QUORVANE_PACKAGE_TEST:-}" = 1 ] || skip "installs a system package; QUORVANE_PACKAGE_TEST=1 allows it (scripts/test sets it)"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null && command -v dpkg-shlibdeps >/dev/null || skip "apt-get or dpkg-dev is missing"
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q 'installed'; then
  skip "a quorvane package is already installed here; it is left alone"
fi

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=600 -y -q --no-install-recommends)
work=$(mktemp -d)
cleanup() {
  # Whatever failed, the package does not stay behind.
  if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q 'installed'; then
    "${apt[@]}" purge quorvane >/dev/null 2>&1 || dpkg --purge quorvane >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/quorvane_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends

# Debian's own checks of the package: no error (warnings are fixed or said in the README).
if command -v lintian >/dev/null; then
  lintian_out=$(lintian --no-tag-display-limit "$deb" 2>&1 || true)
  if grep -q '^E: ' <<<"$lintian_out"; then echo "lintian:"; echo "$lintian_out"; exit 1; fi
  echo "lintian: no error"; grep '^W: ' <<<"$lintian_out" || true
else
  echo "lintian is not installed (scripts/setup installs it)"; exit 1
fi

"${apt[@]}" install "$deb" >/dev/null
id=com.velkaris.quorvane
listed=$(dpkg -L quorvane)
for path in /usr/bin/quorvane /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
            /usr/share/doc/quorvane/copyright /usr/share/doc/quorvane/changelog.gz \
            /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/icons/hicolor/16x16/apps/$id.png \
            /usr/share/icons/hicolor/512x512/apps/$id.png; do
  grep -qxF "$path" <<<"$listed" || { echo "dpkg -L quorvane does not list $path"; exit 1; }
  [ -e "$path" ] || { echo "$path is listed but missing"; exit 1; }
done
grep -q '^Exec=/usr/bin/quorvane$' /usr/share/applications/$id.desktop
files=$(dpkg -L quorvane | while read -r p; do [ -f "$p" ] && echo "$p"; done)
echo "installed files:"; sed 's/^/  /' <<<"$files"

# The installed program starts and quits on SIGTERM, as at logout: under a headless Wayland
# compositor when there is one, else offscreen once it has taken over SIGTERM.
# Every Qt plugin the drawn window loaded (image formats, icon engines, platforms and their
# themes) comes from a package that the package's Depends bring, directly or through theirs.
if [ -x "$build/tests/view_tests" ] && command -v weston >/dev/null; then
  QUORVANE_LOADED_PLUGINS=$work/plugins QUORVANE_PROGRAM=/usr/bin/quorvane "$build/tests/view_tests" \
    --gtest_filter='WaylandSessionTest.*' --gtest_brief=1
  [ -s "$work/plugins" ] || { echo "the window did not run in a Wayland session: its plugins are unknown"; exit 1; }
  python3 "$here/plugins_depended_on.py" quorvane "$work/plugins"
else
  home=$work/home; mkdir -m 700 "$home"
  HOME=$home QT_QPA_PLATFORM=offscreen /usr/bin/quorvane &
  pid=$!
  python3 "$here/wait_for_sigterm_handler.py" "$pid"
  kill -TERM "$pid"
  wait "$pid"
  echo "the installed program started offscreen and quit on SIGTERM"
fi

"${apt[@]}" remove quorvane >/dev/null
while read -r p; do
  [ ! -e "$p" ] || { echo "$p is left after apt remove"; exit 1; }
done <<<"$files"
echo "apt remove left none of its files"
