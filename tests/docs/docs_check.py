#!/usr/bin/env python3
"""Holds what users read to the programs they read it about.

  docs_check.py --source DIR --build DIR CHECK

CHECK is one of:
  keys      the keys and mouse actions of the README's key table, of
            `pelmorath-preview --help` and of its manual page are the same
  options   every option of `pelmorath-render --help` is in its manual page's
            OPTIONS and in docs/headless-renderer.md, and the manual page
            lists no other
  links     README.md, CONTRIBUTING.md, benchmarks/README.md and docs/ have no
            broken relative link (a #section included); the installed manual
            pages name only files that the install holds, under its prefix,
            and only manual pages that exist
  runnable  every command block after a `<!-- runnable -->` line runs: one
            command a line, from a copy of the source folder whose build/ is
            the build tree under test, without a display, exiting 0 or the
            code its trailing `# exits N` says

Each problem is one line naming the file (and line) it was found in.
"""
import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile

MARKDOWN_FILES = ["README.md", "CONTRIBUTING.md", "benchmarks/README.md"]
RUNNABLE_MARKER = "<!-- runnable -->"

problems = []


def problem(where, what):
    problems.append(f"{where}: {what}")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def no_display_env(home):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    return env


def run_program(argv):
    with tempfile.TemporaryDirectory(prefix="pelmorath-docs-") as home:
        result = subprocess.run(argv, capture_output=True, text=True, env=no_display_env(home), timeout=60)
    if result.returncode != 0:
        problem(" ".join(argv), f"exited {result.returncode}: {result.stderr.strip()}")
    return result.stdout


# --- Keys ---------------------------------------------------------------------

# Keys of more than one word, and other spellings of one key.
MULTIWORD_KEYS = ["Page Up", "Page Down", "Num Lock", "Caps Lock", "Print Screen"]
ALIASES = {"Esc": "Escape", "PgUp": "Page Up", "PgDn": "Page Down", "Return": "Enter", "Del": "Delete"}
MOUSE_WORDS = re.compile(r"\b(mouse|click|wheel|drag|dropp?(ed|ing)?|button)\b", re.I)


def mouse_action(cell):
    """The mouse action a cell names (its wording differs between the texts)."""
    text = cell.lower()
    for word, action in (("drop", "a file dropped"), ("drag", "drag"), ("held", "drag"), ("wheel", "wheel"),
                         ("click", "click"), ("move", "mouse move")):
        if word in text:
            return action
    return None


def cell_entries(cell):
    """The keys (and at most one mouse action) a key cell names."""
    cell = re.sub(r"\\-", "-", cell)           # roff's minus
    cell = re.sub(r"[`*\"]", " ", cell)        # code spans, bold, roff quoting
    cell = re.sub(r"\([^)]*\)", " ", cell)     # "(keypad or main keyboard)"
    if MOUSE_WORDS.search(cell):
        action = mouse_action(cell)
        return {("mouse", action)} if action else set()
    entries = set()
    for name in MULTIWORD_KEYS:
        pattern = re.compile(r"\b" + name.replace(" ", r"\s+") + r"\b")
        if pattern.search(cell):
            entries.add(("key", name))
            cell = pattern.sub(" ", cell)
    for token in re.split(r"[\s,/]+", cell):
        if not token:
            continue
        # Keys begin with a capital (Q, Home, F1, Shift+D) or are a sign (+, ?);
        # words in lower case ("or closing the window") are not keys.
        if token[0].isupper() or token[0].isdigit() or (len(token) == 1 and not token.isalnum()):
            entries.add(("key", ALIASES.get(token, token)))
    return entries


def section(text, heading_pattern, end_pattern):
    match = re.search(heading_pattern, text, re.M)
    if not match:
        return None
    rest = text[match.end():].lstrip("\n")
    end = re.search(end_pattern, rest, re.M)
    return rest[: end.start()] if end else rest


def readme_keys(source):
    text = read(os.path.join(source, "README.md"))
    body = section(text, r"^## Keys and mouse\s*$", r"^## ")
    if body is None:
        problem("README.md", 'no "## Keys and mouse" section')
        return set()
    entries = set()
    rows = [line for line in body.splitlines() if line.startswith("|")]
    for row in rows[2:]:  # after the header and its rule
        cells = [c.strip() for c in re.split(r"(?<!\\)\|", row.strip())[1:-1]]
        if cells:
            found = cell_entries(cells[0])
            if not found:
                problem("README.md", f"the key table's row '{cells[0]}' names no key")
            entries |= found
    if not rows:
        problem("README.md", "the Keys and mouse section has no table")
    return entries


def help_keys(build):
    text = run_program([os.path.join(build, "pelmorath-preview"), "--help"])
    body = section(text, r"^Keys\b.*$", r"^[ \t]*$")
    if body is None:
        problem("pelmorath-preview --help", "no Keys list")
        return set()
    entries = set()
    for line in body.splitlines():
        # "  KEY   what it does   KEY   what it does": keys at the even places.
        parts = re.split(r" {2,}", line.strip())
        for cell in parts[0::2]:
            entries |= cell_entries(cell)
    return entries


def man_tags(text, heading):
    """The tag line of every .TP of a manual page's section."""
    body = section(text, r"^\.SH " + re.escape(heading) + r"\s*$", r"^\.SH ")
    if body is None:
        return None
    lines = body.splitlines()
    tags = []
    for i, line in enumerate(lines):
        if line.startswith(".TP") and i + 1 < len(lines):
            tags.append(re.sub(r"^\.[A-Z]+\s*", "", lines[i + 1]))
    return tags


def man_keys(source):
    name = "packaging/man/pelmorath-preview.1.in"
    tags = man_tags(read(os.path.join(source, name)), "KEYS AND MOUSE")
    if tags is None:
        problem(name, "no KEYS AND MOUSE section")
        return set()
    entries = set()
    for tag in tags:
        entries |= cell_entries(tag)
    return entries


def describe(entry):
    kind, name = entry
    return f"key {name}" if kind == "key" else f"mouse action '{name}'"


def check_keys(source, build):
    texts = {
        "the README's key table": readme_keys(source),
        "pelmorath-preview --help": help_keys(build),
        "the manual page pelmorath-preview.1": man_keys(source),
    }
    every = set().union(*texts.values())
    for entry in sorted(every):
        has = [name for name, entries in texts.items() if entry in entries]
        lacks = [name for name, entries in texts.items() if entry not in entries]
        if lacks:
            problem("keys", f"{describe(entry)} is in {' and '.join(has)} but not in {' and '.join(lacks)}")
    if not texts["the README's key table"]:
        problem("keys", "no key found in the README")


# --- The renderer's options -------------------------------------------------

OPTION = r"(?<![\w-])(--[a-z][a-z-]*)(?![\w-])"


def check_options(source, build):
    usage = run_program([os.path.join(build, "tools", "pelmorath-render"), "--help"])
    options = set(re.findall(OPTION, usage))
    if not options:
        problem("pelmorath-render --help", "lists no option")
    man_name = "packaging/man/pelmorath-render.1.in"
    tags = man_tags(read(os.path.join(source, man_name)), "OPTIONS") or []
    man_options = set()
    for tag in tags:
        man_options |= set(re.findall(OPTION, tag.replace("\\-", "-")))
    doc_name = "docs/headless-renderer.md"
    doc = read(os.path.join(source, doc_name))
    doc_options = set(re.findall(OPTION, doc))
    for option in sorted(options):
        if option not in man_options:
            problem(man_name, f"{option} (in pelmorath-render --help) is not in OPTIONS")
        if option not in doc_options:
            problem(doc_name, f"{option} (in pelmorath-render --help) is not described")
    for option in sorted(man_options - options):
        problem(man_name, f"OPTIONS lists {option}, which pelmorath-render --help does not know")
    # The options table of the page lists real options only.
    for line in doc.splitlines():
        if line.startswith("| `--"):
            for option in re.findall(OPTION, line.split("|")[1]):
                if option not in options:
                    problem(doc_name, f"the options table lists {option}, which pelmorath-render --help does not know")


# --- Links ------------------------------------------------------------------

def markdown_files(source):
    files = [f for f in MARKDOWN_FILES if os.path.exists(os.path.join(source, f))]
    for root, _, names in os.walk(os.path.join(source, "docs")):
        files += [os.path.relpath(os.path.join(root, n), source) for n in sorted(names) if n.endswith(".md")]
    return files


def prose_lines(text):
    """(line number, line) outside fenced code blocks, code spans blanked."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if re.match(r"^\s*(```|~~~)", line):
            fenced = not fenced
            continue
        if fenced:
            continue
        yield number, re.sub(r"`[^`]*`", "``", line)


def slug(heading):
    """The anchor a heading gets on the forges: lower case, punctuation dropped."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def link_targets(line):
    for match in re.finditer(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)", line):
        yield match.group(1)
    match = re.match(r"^\s*\[[^\]]+\]:\s*(\S+)", line)
    if match:
        yield match.group(1)
    for match in re.finditer(r"<(?:a|img)\s[^>]*(?:href|src)=\"([^\"]+)\"", line):
        yield match.group(1)


def heading_anchors(text):
    """The anchors of a Markdown file's headings (a repeated one gets -1, -2)."""
    seen = {}
    result = set()
    fenced = False
    for line in text.splitlines():
        if re.match(r"^\s*(```|~~~)", line):
            fenced = not fenced
            continue
        if fenced:
            continue
        match = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if match:
            base = slug(match.group(1))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f"{base}-{count}")
    return result


def check_markdown_links(source):
    for name in markdown_files(source):
        text = read(os.path.join(source, name))
        for number, line in prose_lines(text):
            for target in link_targets(line):
                if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("//"):
                    continue  # a URL or mailto: not ours to check offline
                path, _, fragment = target.partition("#")
                where = f"{name}:{number}"
                if path:
                    resolved = os.path.normpath(os.path.join(os.path.dirname(os.path.join(source, name)), path))
                    if not resolved.startswith(os.path.normpath(source) + os.sep):
                        problem(where, f"the link '{target}' leads out of the repository")
                        continue
                    if not os.path.exists(resolved):
                        problem(where, f"the link '{target}' leads to no file")
                        continue
                else:
                    resolved = os.path.join(source, name)
                if fragment and resolved.endswith(".md"):
                    if fragment not in heading_anchors(read(resolved)):
                        problem(where, f"the link '{target}' names no section of {os.path.relpath(resolved, source)}")


def check_man_pages(source, build):
    """The installed pages, finished for a prefix of their own."""
    prefix = "/opt/pelmorath-docs-check"
    pages = sorted(n[: -len(".in")] for n in os.listdir(os.path.join(source, "packaging/man")) if n.endswith(".in"))
    with tempfile.TemporaryDirectory(prefix="pelmorath-docs-install-") as stage:
        env = dict(os.environ, DESTDIR=stage)
        # As a component, so build/install_manifest.txt stays the user's.
        result = subprocess.run(["cmake", "--install", build, "--prefix", prefix, "--component", "Unspecified"],
                                capture_output=True, text=True, env=env, timeout=120)
        if result.returncode != 0:
            problem("cmake --install", result.stdout + result.stderr)
            return
        for page in pages:
            installed = os.path.join(stage + prefix, "share/man/man" + page.rsplit(".", 1)[1], page + ".gz")
            name = f"the installed {page}"
            if not os.path.exists(installed):
                problem(name, f"not installed as {installed[len(stage):]}")
                continue
            with gzip.open(installed, "rt", encoding="utf-8") as f:
                text = f.read()
            for number, line in enumerate(text.splitlines(), 1):
                plain = line.replace("\\-", "-").replace("\\e", "\\")
                for path in re.findall(r"(?:^|(?<=[\s\"(]))(/[\w.+@~-]+(?:/[\w.+@~-]+)+)", plain):
                    if "@" in path:
                        problem(f"{name}:{number}", f"'{path}' was not configured")
                    elif path.startswith(prefix + "/"):
                        if not os.path.exists(stage + path):
                            problem(f"{name}:{number}", f"names {path[len(prefix):].lstrip('/')} under the prefix, "
                                    "which the install does not hold")
                    elif "pelmorath" in path:
                        problem(f"{name}:{number}", f"names {path}, which is not under the install's prefix {prefix}")
                for ref, section_number in re.findall(r"^\.BR\s+([\w-]+)\s+\((\d)\)", plain):
                    if ref.startswith("pelmorath") and f"{ref}.{section_number}" not in pages:
                        problem(f"{name}:{number}", f"refers to {ref}({section_number}), which is not shipped")
                for url in re.findall(r"^\.UR\s+(\S+)", plain):
                    if not re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", url) and not os.path.exists(
                            os.path.join(source, url)):
                        problem(f"{name}:{number}", f"the link '{url}' leads to no file")


def check_links(source, build):
    check_markdown_links(source)
    check_man_pages(source, build)


# --- Runnable commands ------------------------------------------------------

def runnable_blocks(source):
    for name in markdown_files(source):
        lines = read(os.path.join(source, name)).splitlines()
        i = 0
        while i < len(lines):
            if lines[i].strip() != RUNNABLE_MARKER:
                i += 1
                continue
            marker = i + 1
            i += 1
            while i < len(lines) and not lines[i].strip():
                i += 1
            if i >= len(lines) or not re.match(r"^```(sh|bash|shell)\s*$", lines[i]):
                problem(f"{name}:{marker}", f"{RUNNABLE_MARKER} is not followed by a ```sh block")
                continue
            commands = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                text = lines[i].strip()
                if text and not text.startswith("#"):
                    commands.append((i + 1, text))
                i += 1
            if not commands:
                problem(f"{name}:{marker}", "the runnable block holds no command")
            yield name, commands


def check_runnable(source, build):
    with tempfile.TemporaryDirectory(prefix="pelmorath-docs-run-") as work:
        # The source folder as the commands expect it, build/ the tree under test.
        tree = os.path.join(work, "tree")
        os.mkdir(tree)
        for entry in os.listdir(source):
            if entry != "build" and not entry.startswith("."):
                os.symlink(os.path.join(source, entry), os.path.join(tree, entry))
        os.symlink(os.path.abspath(build), os.path.join(tree, "build"))
        home = os.path.join(work, "home")
        os.mkdir(home)
        count = 0
        for name, commands in runnable_blocks(source):
            for number, command in commands:
                count += 1
                match = re.search(r"\s#\s*exits\s+(\d+)\s*$", command)
                expected = int(match.group(1)) if match else 0
                try:
                    result = subprocess.run(["bash", "-c", command], cwd=tree, capture_output=True, text=True,
                                            env=no_display_env(home), timeout=60)
                except subprocess.TimeoutExpired:
                    problem(f"{name}:{number}", f"'{command}' did not end within 60 s")
                    continue
                if result.returncode != expected:
                    output = (result.stdout + result.stderr).strip().splitlines()[-5:]
                    problem(f"{name}:{number}", f"'{command}' exited {result.returncode}, not {expected}"
                            + "".join(f"\n    {line}" for line in output))
        if count == 0:
            problem("runnable", "no command is marked runnable")


CHECKS = {"keys": check_keys, "options": check_options, "links": check_links, "runnable": check_runnable}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("check", choices=sorted(CHECKS))
    args = parser.parse_args()
    CHECKS[args.check](os.path.abspath(args.source), os.path.abspath(args.build))
    for line in problems:
        print(line)
    if problems:
        print(f"docs check {args.check}: {len(problems)} problem(s)")
        return 1
    print(f"docs check {args.check}: pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
