#!/usr/bin/env python3
"""Lists the functions a headless run executes, for the linker to put side by
side (src/frontend/program/code_order.txt):

    bench/code_order.py BUILD > src/frontend/program/code_order.txt

BUILD is a build tree with the program and its English picture set. The
functions of a bare run (start-up to the title, then Ctrl-Break) come first,
then those only a whole attempt adds; each group in name order, so that the
list changes only where the code does. Needs valgrind (its callgrind tool) and nm.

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

# Run at every start but not under valgrind, whose process has no vDSO (the
# C library registers it as an object) and whose processor takes the other
# way through a lock.
SEEN_ONLY_NATIVELY = ["_dl_new_object", "_dl_setup_hash", "_dl_lookup_symbol_x",
                      "___pthread_mutex_lock", "___pthread_mutex_unlock"]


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
    _, program, pictures = benchlib.build_from_command_line(__doc__, "code_order.py")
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
    bare |= set(SEEN_ONLY_NATIVELY)
    # The cold parts of what a bare run executes: its exception's landing
    # pads among them, which callgrind counts as the functions' own.
    symbols = set(subprocess.run(["nm", "--defined-only", "--format=just-symbols", program],
                                 capture_output=True, text=True, check=True).stdout.split())
    bare |= {name + ".cold" for name in bare if name + ".cold" in symbols}
    for name in sorted(bare) + sorted(attempt - bare):
        print(name)


if __name__ == "__main__":
    main()
