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

# Whether this distribution's validator knows SingleMainWindow (desktop-file-utils 0.27 and later).
printf '[Desktop Entry]\nType=Application\nName=Probe\nExec=probe\nSingleMainWindow=true\n' >"$work/probe.desktop"
knows_single_main_window=no
if probe=$(desktop-file-validate "$work/probe.desktop" 2>&1) && ! grep -q SingleMainWindow <<<"$probe"; then
  knows_single_main_window=yes
fi

sizes=(16 22 24 32 48 64 128 256 512)
expected() {
  echo "bin/quorvane"
  echo "share/applications/$id.desktop"
  echo "share/icons/hicolor/scalable/apps/$id.svg"
  for s in "${sizes[@]}"; do echo "share/icons/hicolor/${s}x${s}/apps/$id.png"; done
  echo "share/metainfo/$id.metainfo.xml"
  echo "share/doc/quorvane/copyright"
  echo "share/doc/quorvane/changelog.gz"
}

# The desktop entry's Exec quotes what the path needs: a plain prefix and one with a space, a
# quote and a dollar sign must both validate and name the installed program.
for name in plain 'odd "name" $HOME'; do
  prefix="$work/$name"
  cmake --install "$build" --prefix "$prefix" >/dev/null

  diff -u <(expected | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
  test -x "$prefix/bin/quorvane"

  entry="$prefix/share/applications/$id.desktop"
  # Every message counts, warnings and hints included.
  if ! out=$(desktop-file-validate "$entry" 2>&1) || [ -n "$out" ]; then echo "desktop-file-validate: $out"; exit 1; fi

  # Start at login, enabled for the installed program, writes an autostart entry that starts
  # the same program as the menu's entry.
  autostart=
  if out=$(XDG_CONFIG_HOME="$work/config" "$build/quorvane-probe" login-item enable --program "$prefix/bin/quorvane"); then
    autostart="$work/config/autostart/$id.desktop"
    grep -qx enabled <<<"$out" || { echo "login item: $out"; exit 1; }
    if ! out=$(desktop-file-validate "$autostart" 2>&1) || [ -n "$out" ]; then
      echo "desktop-file-validate (autostart): $out"; exit 1
    fi
  elif grep -q '(none)' <<<"$out"; then
    echo "note: the build folder is in a temporary folder, where start at login is refused"
  else
    echo "login item: $out"; exit 1
  fi

  # The entry starts the installed program, as the desktop would read its Exec line.
  python3 - "$entry" "$prefix/bin/quorvane" "$autostart" "$knows_single_main_window" <<'PY'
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
    # Once the program is gone, the session skips the entry rather than fail to start it.
    try_exec = read(sys.argv[3])["TryExec"].replace("\\s", " ").replace("\\\\", "\\")
    assert os.path.realpath(try_exec) == os.path.realpath(argv[0]), (try_exec, argv)
assert keys["TryExec"].replace("\\\\", "\\") == sys.argv[2], keys["TryExec"]
for key, value in {"GenericName": "System Monitor", "Categories": "System;Monitor;Security;",
                   "Icon": "com.velkaris.quorvane", "StartupWMClass": "Quorvane",
                   "X-GNOME-SingleWindow": "true"}.items():
    assert keys.get(key) == value, (key, keys.get(key))
# The format's own key only where this distribution's validator knows it.
assert keys.get("SingleMainWindow") == ("true" if sys.argv[4] == "yes" else None), keys.get("SingleMainWindow")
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
