#!/usr/bin/env python3
"""Checks that every source file compiled in a batch (a unity translation
unit of the test builds) also compiles alone: a file that uses a name only a
header included by a file batched before it declares passes the batched
build and breaks the program's build, which compiles one object per file.

  includecheck.py COMPILE_COMMANDS [--jobs N] [--covered-by OTHER] [--tests] [--plant]

Each batch's command line (from CMake's compile_commands.json) is run with
-fsyntax-only on each of its files alone, but for the first of a batch (it
sees nothing of the others) and the files that the build named by
--covered-by (the program's own build, one object per file) compiles alone
already. Test and benchmark files (*_test.cpp, *_bench.cpp) are checked only
with --tests: they are never compiled outside their batches, so one that
borrows its neighbour's include breaks the test build itself, loudly, the day
the batches change; checking each alone costs more than compiling all of them
in their batches. Exits 1 and names every file that does not compile alone,
with the compiler's first lines.

--plant shows that the check catches such a file: it adds to a batch, after a
file that includes "model/grammar.h", a file that calls keyMatches without
that include; the batch must still compile and the file alone must not.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

UNITY = re.compile(r"/Unity/unity_[^/]*\.cxx$")
TEST_FILE = re.compile(r"_(test|bench)\.cpp$")
MEMBER = re.compile(r'^#include "([^"]+)"\s*$')
PLANT_HEADER = "model/grammar.h"
PLANT_TEXT = """// Calls a function whose header it does not include.
#include <string_view>
namespace trevum {
bool plantedUse(std::string_view line) { return keyMatches(line, "key"); }
}
"""


def batches(database):
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    for e in entries:
        if not UNITY.search(e["file"]):
            continue
        with open(e["file"], encoding="utf-8") as u:
            members = [m.group(1) for m in map(MEMBER.match, u) if m]
        yield e, members


def alone_command(entry, source):
    """The batch's command for SOURCE alone, checking syntax only."""
    args = shlex.split(entry["command"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MT", "-MF", "-c"):
            skip = True
            continue
        if a in ("-MD", "-MMD") or a == entry["file"]:
            continue
        out.append(a)
    return out + ["-fsyntax-only", source]


def compile_alone(entry, source):
    r = subprocess.run(alone_command(entry, source), cwd=entry["directory"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode == 0:
        return None
    lines = [l for l in r.stdout.splitlines() if "error" in l or "note" not in l][:12]
    return "\n".join(lines)


def report(source, text, root):
    print(f"{os.path.relpath(source, root)}: compiles only in its batch")
    for line in text.splitlines():
        print("    " + line)


def compiled_alone(database):
    """The files a build without batches compiles one by one."""
    if not database or not os.path.exists(database):
        return set()
    with open(database, encoding="utf-8") as f:
        return {os.path.realpath(e["file"]) for e in json.load(f) if not UNITY.search(e["file"])}


def check(database, jobs, root, covered, tests):
    work = [(e, m) for e, members in batches(database) for m in members[1:]
            if os.path.realpath(m) not in covered and (tests or not TEST_FILE.search(m))]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = pool.map(lambda w: (w[1], compile_alone(*w)), work)
        for source, text in results:
            if text is not None:
                failed += 1
                report(source, text, root)
    print(f"{len(work)} batched files compiled alone ({len(covered)} more are by the program's build"
          f"{'' if tests else ', test and benchmark files left out'}), {failed} failed")
    return 1 if failed else 0


def plant(database, root):
    for entry, members in batches(database):
        for i, m in enumerate(members):
            with open(m, encoding="utf-8") as f:
                if f'#include "{PLANT_HEADER}"' not in f.read():
                    continue
            with tempfile.TemporaryDirectory() as tmp:
                planted = os.path.join(tmp, "planted.cpp")
                batch = os.path.join(tmp, "batch.cxx")
                with open(planted, "w", encoding="utf-8") as f:
                    f.write(PLANT_TEXT)
                with open(batch, "w", encoding="utf-8") as f:
                    f.write("".join(f'#include "{p}"\n' for p in members[: i + 1] + [planted]))
                text = compile_alone(entry, batch)
                if text is not None:
                    print(f"the planted file does not compile in the batch of {os.path.relpath(m, root)}:")
                    print(text)
                    return 1
                text = compile_alone(entry, planted)
                if text is None:
                    print("the planted file compiles alone: the check would not catch it")
                    return 1
                print(f"planted after {os.path.relpath(m, root)}: its batch compiles")
                report(planted, text, tmp)
                return 0
    print(f"no batched file includes {PLANT_HEADER}")
    return 1


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    database = args[0]
    # The cores this process may run on (a run pinned with taskset or a
    # container's share), not all the machine has.
    jobs = len(os.sched_getaffinity(0)) or 2
    if "--jobs" in args:
        jobs = max(1, int(args[args.index("--jobs") + 1]))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if "--plant" in args:
        return plant(database, root)
    other = args[args.index("--covered-by") + 1] if "--covered-by" in args else None
    return check(database, jobs, root, compiled_alone(other), "--tests" in args)


if __name__ == "__main__":
    sys.exit(main())
