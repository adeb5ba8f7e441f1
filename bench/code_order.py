#!/usr/bin/env python3
"""Lists the functions a headless run executes, for the linker to put side by
side (src/frontend/program/code_order.txt):

    bench/code_order.py BUILD > src/frontend/program/code_order.txt

BUILD is a build tree with the program and its English picture set. The
functions of a bare run (start-up to the title, then Ctrl-Break) come first,
then those only a whole attempt adds; each group in name order, so that the
list changes only where the code does. Needs valgrind (its callgrind tool).

A run's code then lies in a few dozen pages instead of being spread over the
program's two megabytes: the kernel maps the pages around each page first
touched, so fewer pages touched are fewer faults and fewer pages mapped.
A name no longer in the program is passed over by the linker; a function
missing from the list is only placed after those listed."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

NAME = re.compile(r"^c?fn=\(\d+\) (.+)$")


def executed(argv, work):
    """The symbol names of the functions the run executes."""
    out = os.path.join(work, "callgrind.out")
    done = subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no",
                           f"--callgrind-out-file={out}"] + argv,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if not os.path.exists(out):
        sys.exit(f"code_order.py: valgrind did not run the program: {done.stderr[-2000:]}")
    names = set()
    with open(out) as f:
        for line in f:
            m = NAME.match(line.rstrip("\n"))
            if not m:
                continue
            # A recursion's depth is marked after a quote; no symbol, no name.
            name = re.sub(r"'\d+$", "", m.group(1))
            if name.startswith("(") or name.startswith("0x") or " " in name:
                continue
            names.add(name)
    os.unlink(out)
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "morvanel")
    pictures = os.path.join(build, "pictures", "en")
    if not os.path.isdir(pictures):
        sys.exit(f"code_order.py: no picture set at {pictures} (build picture-sets)")
    with tempfile.TemporaryDirectory(prefix="morvanel_order_") as work:
        module = os.path.join(work, "module")
        os.mkdir(module)
        groups = []
        for name, text in (("title", benchlib.title_then_exit()), ("attempt", benchlib.attempt())):
            script = os.path.join(work, name + ".txt")
            with open(script, "w") as f:
                f.write(text)
            groups.append(executed([program, "--headless", "--script", script,
                                    "--chdir", pictures, "--module-dir", module], work))
    bare, attempt = groups
    for name in sorted(bare) + sorted(attempt - bare):
        print(name)


if __name__ == "__main__":
    main()
