"""Checks that every plugin file listed (one path a line) belongs to an installed package that the
installed PACKAGE depends on, directly or through the Depends and Pre-Depends of what it depends
on. A machine with only those packages then has every plugin the program loaded. A platform
plugin (and the Wayland plugins it loads) may come with a recommended package instead: the program
asks for Wayland, then X11, and runs on X11 where Qt's Wayland plugin is missing.
Usage: plugins_depended_on.py PACKAGE PLUGIN_LIST"""
import re
import subprocess
import sys


def query(fmt, *packages):
    out = subprocess.run(["dpkg-query", "-W", "-f", fmt, *packages], capture_output=True, text=True)
    return out.stdout


def alternatives(field):
    """The relation field as a list of groups of alternative names."""
    groups = []
    for group in field.split(","):
        names = [re.sub(r"[\s(].*$", "", a.strip()).split(":")[0] for a in group.split("|")]
        names = [n for n in names if n]
        if names:
            groups.append(names)
    return groups


installed = {}
providers = {}
for line in query("${Package}\t${Status}\t${Provides}\n").splitlines():
    name, status, provides = (line.split("\t") + ["", ""])[:3]
    if not status.endswith(" installed"):
        continue
    installed[name] = True
    for group in alternatives(provides):
        for virtual in group:
            providers.setdefault(virtual, set()).add(name)


def resolve(name):
    """The installed packages that satisfy a name: itself, or what provides it."""
    found = {name} if name in installed else set()
    return found | providers.get(name, set())


package = sys.argv[1]
closure, todo = set(), [package]
while todo:
    name = todo.pop()
    if name in closure:
        continue
    closure.add(name)
    for group in alternatives(query("${Depends}, ${Pre-Depends}", name)):
        for alternative in group:
            todo.extend(resolve(alternative) - closure)

recommended = set()
for group in alternatives(query("${Recommends}", package)):
    for alternative in group:
        recommended |= resolve(alternative)
optional_folders = re.compile(r"/plugins/(platforms|wayland-[^/]+)/")

plugins = [p for p in open(sys.argv[2]).read().splitlines() if p]
missing = []
for plugin in plugins:
    owner = subprocess.run(["dpkg-query", "-S", plugin], capture_output=True, text=True)
    owners = {entry.split(":")[0].strip() for entry in owner.stdout.splitlines() if ":" in entry}
    if not owners:
        missing.append(f"{plugin} (no package holds it)")
    elif not owners & closure and optional_folders.search(plugin) and owners & recommended:
        print(f"  {plugin}: {', '.join(sorted(owners & recommended))} (recommended; X11 without it)")
    elif not owners & closure:
        missing.append(f"{plugin} (from {', '.join(sorted(owners))})")
    else:
        print(f"  {plugin}: {', '.join(sorted(owners & closure))}")
if missing:
    sys.exit(f"{package} loads plugins that its Depends do not bring:\n  " + "\n  ".join(missing))
print(f"every one of the {len(plugins)} plugins loaded comes with what {package} depends on")
