#!/usr/bin/env bash
# Installs the build into temporary prefixes and checks what lands there with the desktop's own
# validators: the program alone in bin/, the desktop entry, the icons and the AppStream metadata.
# Usage: install_validates.sh BUILD_DIR. Exit 77 (skipped) when a validator is not installed.
set -euo pipefail
build=$1
id=com.velkaris.quorvane

for tool in desktop-file-validate appstreamcli python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup installs desktop-file-utils, appstream and python3)"
    exit 77
  fi
done

# Inside the build folder rather than /tmp: start at login refuses programs in temporary folders.
work=$(mktemp -d "$build/install-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

sizes=(16 22 24 32 48 64 128 256 512)
expected() {
  echo "bin/quorvane"
  echo "share/applications/$id.desktop"
  echo "share/icons/hicolor/scalable/apps/$id.svg"
  for s in "${sizes[@]}"; do echo "share/icons/hicolor/${s}x${s}/apps/$id.png"; done
  echo "share/metainfo/$id.metainfo.xml"
}

# The desktop entry's Exec quotes what the path needs: a plain prefix and one with a space, a
# quote and a dollar sign must both validate and name the installed program.
for name in plain 'odd "name" $HOME'; do
  prefix="$work/$name"
  cmake --install "$build" --prefix "$prefix" >/dev/null

  diff -u <(expected | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
  test -x "$prefix/bin/quorvane"

  entry="$prefix/share/applications/$id.desktop"
  # desktop-file-utils before 0.27 (Debian 12 has 0.26) predates the SingleMainWindow key of the
  # entry format 1.5 and calls it an unknown key; that one complaint is expected there.
  out=$(desktop-file-validate "$entry" 2>&1 | grep -v 'key "SingleMainWindow" in group "Desktop Entry", but keys extending the format should start with "X-"' || true)
  if [ -n "$out" ]; then echo "desktop-file-validate: $out"; exit 1; fi

  # Start at login, enabled for the installed program, writes an autostart entry that starts
  # the same program as the menu's entry.
  autostart=
  if out=$(XDG_CONFIG_HOME="$work/config" "$build/quorvane-probe" login-item enable --program "$prefix/bin/quorvane"); then
    autostart="$work/config/autostart/$id.desktop"
    grep -qx enabled <<<"$out" || { echo "login item: $out"; exit 1; }
  elif grep -q '(none)' <<<"$out"; then
    echo "note: the build folder is in a temporary folder, where start at login is refused"
  else
    echo "login item: $out"; exit 1
  fi

  # The entry starts the installed program, as the desktop would read its Exec line.
  python3 - "$entry" "$prefix/bin/quorvane" "$autostart" <<'PY'
import os, sys
def read(path):
    keys = {}
    for line in open(path, encoding="utf-8"):
        if "=" in line and not line.startswith("#"):
            k, v = line.rstrip("\n").split("=", 1)
            keys.setdefault(k, v)
    return keys
def program(keys):
    # The string escape is undone first, then Exec's own quoting: inside double quotes a
    # backslash escapes one of  " ` $ \\  and nothing else is special.
    value, argv, i = keys["Exec"].replace("\\\\", "\\"), [], 0
    while i < len(value):
        if value[i] == " ":
            i += 1
            continue
        word = ""
        if value[i] == '"':
            i += 1
            while value[i] != '"':
                if value[i] == "\\" and value[i + 1] in '"`$\\':
                    i += 1
                word += value[i]
                i += 1
            i += 1
        else:
            while i < len(value) and value[i] != " ":
                word += value[i]
                i += 1
        argv.append(word)
    return argv
keys = read(sys.argv[1])
argv = program(keys)
assert argv == [sys.argv[2]], (argv, sys.argv[2])
if sys.argv[3]:
    login = program(read(sys.argv[3]))
    assert [os.path.realpath(login[0])] == [os.path.realpath(argv[0])], (login, argv)
assert keys["TryExec"].replace("\\\\", "\\") == sys.argv[2], keys["TryExec"]
for key, value in {"GenericName": "System Monitor", "Categories": "System;Monitor;Security;",
                   "Icon": "com.velkaris.quorvane", "StartupWMClass": "Quorvane",
                   "SingleMainWindow": "true"}.items():
    assert keys.get(key) == value, (key, keys.get(key))
PY

  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"

  # Every PNG is the square its folder names.
  for s in "${sizes[@]}"; do
    python3 - "$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png" "$s" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h = struct.unpack(">II", data[16:24])
assert (w, h) == (int(sys.argv[2]),) * 2, (w, h)
PY
  done
done
echo "installed files validate"
