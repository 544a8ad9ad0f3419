#!/usr/bin/env python3
"""Runs the batch program's examples as the README shows them.

usage: readme_examples.py README.md BATCH_EXE DATA_DIR

Every file the README shows (a fenced block after a paragraph that names a
`*.csv` file and ends with a colon) is written into a fresh folder when it is
not there yet, and compared with the file when it is (one of the data files,
or an output an earlier command made); "..." in a shown line stands for any
text. Every `$ command` of an `sh` block runs in that folder with the batch
program first on PATH, and what it prints on either stream must be the lines
shown under it. Only the run time ("0.00 s") may differ.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(\s*)```(\w*)\s*$")
FILE_NAME = re.compile(r"`([\w.-]+\.csv)`")
RUN_TIME = re.compile(r"\b\d+\.\d\d s\b")


def blocks(text):
    """Yields (line number, language, lines, the prose before the block)."""
    lines = text.split("\n")
    prose = []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            prose.append(lines[i])
            i += 1
            continue
        indent, language, start = m.group(1), m.group(2), i + 1
        body = []
        i += 1
        while i < len(lines) and lines[i].strip() != "```":
            line = lines[i]
            body.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
            i += 1
        i += 1
        yield start, language, body, prose
        prose = []


def shown_file(prose):
    """The file a block shows: the last one the paragraph before it names,
    when that paragraph ends with a colon."""
    paragraph = []
    for line in reversed(prose):
        if not line.strip():
            if paragraph:
                break
            continue
        paragraph.insert(0, line)
    text = " ".join(paragraph).rstrip()
    if not text.endswith(":"):
        return None
    names = FILE_NAME.findall(text)
    return names[-1] if names else None


def pattern(line):
    return re.compile("^" + ".*".join(re.escape(p) for p in line.split("...")) + "$")


def check_file(where, name, shown, path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        actual = f.read().replace("\r\n", "\n").rstrip("\n").split("\n")
    if any("..." in line for line in shown):
        # An abridged file: each shown line stands for one line of the file.
        missing = [s for s in shown if not any(pattern(s).match(a) for a in actual)]
        return [f"{where}: {name} has no line like {s!r}" for s in missing]
    if shown != actual:
        return [f"{where}: {name} differs from what the README shows:\n"
                + "\n".join(f"  shown:  {s}" for s in shown)
                + "\n" + "\n".join(f"  actual: {a}" for a in actual)]
    return []


def run_commands(where, body, folder, env):
    problems = []
    commands = []
    for line in body:
        if line.startswith("$ "):
            commands.append((line[2:], []))
        elif commands:
            commands[-1][1].append(line)
    status = 0
    for command, expected in commands:
        # "$?" in a command is the status of the one before, as in a shell.
        done = subprocess.run(["sh", "-c", f"(exit {status}); {command}"], cwd=folder, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)
        status = done.returncode
        printed = done.stdout.decode("utf-8").rstrip("\n")
        printed = printed.split("\n") if printed else []
        norm = [RUN_TIME.sub("0.00 s", line) for line in printed]
        expect = [RUN_TIME.sub("0.00 s", line) for line in expected if line.strip()]
        if norm != expect:
            problems.append(f"{where}: $ {command}\n"
                            + "\n".join(f"  shown:   {s}" for s in expect)
                            + "\n" + "\n".join(f"  printed: {p}" for p in norm))
    return problems


def main():
    readme, exe, data = sys.argv[1:4]
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    folder = tempfile.mkdtemp(prefix="readme-examples.")
    try:
        for name in os.listdir(data):
            if name.endswith(".csv"):
                shutil.copy(os.path.join(data, name), folder)
        env = dict(os.environ)
        env["PATH"] = os.path.dirname(os.path.abspath(exe)) + os.pathsep + env.get("PATH", "")
        env["LC_ALL"] = "C.UTF-8"
        problems = []
        commands = files = 0
        for start, language, body, prose in blocks(text):
            where = f"README.md:{start}"
            if language == "sh" and body and body[0].startswith("$ "):
                problems += run_commands(where, body, folder, env)
                commands += 1
                continue
            name = shown_file(prose)
            if language != "csv" or name is None:
                continue
            path = os.path.join(folder, name)
            files += 1
            if os.path.exists(path):
                problems += check_file(where, name, body, path)
            elif any("..." in line for line in body):
                problems.append(f"{where}: {name} is abridged but no such file exists")
            else:
                with open(path, "w", encoding="utf-8", newline="") as f:
                    f.write("\n".join(body) + "\n")
        print(f"{commands} command blocks and {files} files checked")
        if commands == 0:
            problems.append("the README shows no command to run")
        for p in problems:
            print(p)
        return 1 if problems else 0
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    sys.exit(main())
