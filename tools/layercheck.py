#!/usr/bin/env python3
"""Checks that every #include of a library's sources stays within the
libraries that library links (its link closure): the engines include no
window code, the window libraries never include the shell, widgets/ only the
model and the platform.

The manifest is written by CMake (cmake/layercheck.cmake): one line per
library, "lib|<target>|<source dir>|<sources>|<direct links>", lists
separated by ';', one line "qt|<include dir>" per Qt include folder and one
"build|<build dir>" (generated sources there are not checked).

  layercheck.py MANIFEST ROOT [--plant FILE:HEADER ...]

--plant adds an include of HEADER to FILE (both relative to ROOT) as if it
were written there, so the check can be shown to catch it. Exits 1 and names
each include that leaves its library's closure.
"""
import os
import re
import sys

# Qt modules and what each brings along.
QT_DEPENDS = {
    "Qt6::Core": [],
    "Qt6::Gui": ["Qt6::Core"],
    "Qt6::Widgets": ["Qt6::Gui"],
    "Qt6::PrintSupport": ["Qt6::Widgets"],
    "Qt6::Test": ["Qt6::Core"],
}
# Headers of other packages and the target that brings each.
PACKAGE_HEADERS = {
    "fftw3.h": "PkgConfig::FFTW3",
    "portaudio.h": "PkgConfig::PORTAUDIO",
    "gtest/gtest.h": "GTest::gtest",
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# CMake marks a link named from another directory with "::@(id)".
LINK_MARK = re.compile(r"::@\([^)]*\)")
SOURCE_ENDINGS = (".cpp", ".h")


def read_manifest(path):
    libs, qt_dirs, builds = {}, [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("|")
            if parts[0] == "lib" and len(parts) == 5:
                _, name, srcdir, sources, links = parts
                files = [s if os.path.isabs(s) else os.path.join(srcdir, s) for s in sources.split(";") if s]
                deps = [LINK_MARK.sub("", l) for l in links.split(";") if l]
                libs[name] = {"dir": srcdir, "sources": files, "links": [d for d in deps if d]}
            elif parts[0] == "qt" and len(parts) == 2 and parts[1]:
                qt_dirs.append(parts[1])
            elif parts[0] == "build" and len(parts) == 2 and parts[1]:
                builds.append(os.path.realpath(parts[1]) + os.sep)
    return libs, qt_dirs, builds


def closure(name, libs, memo):
    if name in memo:
        return memo[name]
    memo[name] = {name}  # a cycle ends here
    seen = {name}
    for d in libs[name]["links"] if name in libs else QT_DEPENDS.get(name, []):
        seen |= closure(d, libs, memo)
    memo[name] = seen
    return seen


def qt_module_of(header, qt_dirs):
    """The Qt module whose include folder holds `header` (<QWidget>, <QtGui/QImage>)."""
    base = header.split("/")[-1]
    for d in qt_dirs:
        module = os.path.basename(d.rstrip("/"))
        if not module.startswith("Qt"):
            continue
        if os.path.isfile(os.path.join(d, base)) and (
            "/" not in header or header.startswith(module + "/")
        ):
            return "Qt6::" + module[2:]
    return None


def owners(path, libs, by_source, by_dir):
    """The libraries a project file belongs to: the one that compiles it or
    its .cpp twin; for a header alone, every library of its folder."""
    stem = os.path.splitext(path)[0]
    for candidate in (path, stem + ".cpp"):
        if candidate in by_source:
            return {by_source[candidate]}
    return by_dir.get(os.path.dirname(path), set())


def includes_of(path, planted):
    found = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                found.append((number, m.group(1), m.group(2)))
    for header in planted.get(path, []):
        found.append((0, '"', header))
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    manifest, root = argv[1], os.path.realpath(argv[2])
    planted = {}
    rest = argv[3:]
    while rest:
        if rest[0] != "--plant" or len(rest) < 2 or ":" not in rest[1]:
            print(__doc__)
            return 2
        f, h = rest[1].split(":", 1)
        planted.setdefault(os.path.join(root, f), []).append(h)
        rest = rest[2:]

    libs, qt_dirs, builds = read_manifest(manifest)
    if not libs:
        print("layercheck: no libraries in " + manifest)
        return 2
    by_source, by_dir = {}, {}
    for name, lib in libs.items():
        for s in lib["sources"]:
            s = os.path.realpath(s)
            generated = any(s.startswith(b) for b in builds)
            if generated or not s.startswith(root + os.sep) or not s.endswith(SOURCE_ENDINGS):
                continue
            by_source[s] = name
            by_dir.setdefault(os.path.dirname(s), set()).add(name)

    memo = {}
    # Every source a library compiles, with its header; a header without a
    # .cpp twin may use what any library of its folder links.
    work = []
    for path, lib in by_source.items():
        work.append((path, {lib}))
        header = os.path.splitext(path)[0] + ".h"
        if os.path.isfile(header) and header not in by_source:
            work.append((header, {lib}))
    for folder, names in by_dir.items():
        for entry in os.listdir(folder):
            f = os.path.join(folder, entry)
            if entry.endswith(".h") and os.path.splitext(f)[0] + ".cpp" not in by_source:
                work.append((f, names))
    faults = []
    checked = 0
    for f, names in sorted(work, key=lambda w: w[0]):
        lib = ", ".join(sorted(names))
        allowed = set().union(*(closure(n, libs, memo) for n in names))
        if True:
            for number, kind, name in includes_of(f, planted):
                checked += 1
                target = None
                if kind == '"' or "/" in name and not name.startswith("Qt"):
                    for base in (root, os.path.dirname(f)):
                        candidate = os.path.realpath(os.path.join(base, name))
                        if candidate.startswith(root + os.sep) and os.path.isfile(candidate):
                            target = candidate
                            break
                if target:
                    ours = owners(target, libs, by_source, by_dir)
                    if not ours:
                        faults.append((f, number, name, lib, "belongs to no library"))
                    elif not ours & allowed:
                        faults.append((f, number, name, lib, "belongs to " + ", ".join(sorted(ours))))
                    continue
                module = qt_module_of(name, qt_dirs) if name.startswith("Q") else None
                needed = module or PACKAGE_HEADERS.get(name)
                if needed and needed not in allowed:
                    faults.append((f, number, name, lib, "needs " + needed))

    for f, number, name, lib, why in faults:
        where = os.path.relpath(f, root) + (":%d" % number if number else " (planted)")
        print("%s: #include %s leaves %s (%s)" % (where, name, lib, why))
    print("layercheck: %d libraries, %d includes, %d outside their library's links"
          % (len(libs), checked, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
