#!/usr/bin/env python3
"""Checks that the manual keeps up with the code: every engine flag, every console option and
every window has its entry, the help file has every topic the windows open and no broken
internal link, the man pages have their sections, and Corvex5 --help lists every flag."""
import argparse
import html.parser
import pathlib
import re
import subprocess
import sys

problems = []


def problem(text):
    problems.append(text)


def engine_flags(source):
    text = (source / "engine/api/command_line.cpp").read_text()
    flags = set(re.findall(r'"(-[a-z_]+)"', text))
    # "-p" is the start of the word -pN.
    return sorted("-pN" if f == "-p" else f for f in flags)


def console_options(source):
    text = (source / "console/options.cpp").read_text()
    # --task-summary is the console's own call into an array task, not meant for users.
    return sorted(set(re.findall(r'"(--[a-z][a-z-]*)"', text)) - {"--task-summary"})


def window_classes(source):
    found = set()
    for path in (source / "frontend").rglob("*.h"):
        found.update(re.findall(r"class\s+(T\w+)\s*(?:final\s*)?:\s*public\s+Q(?:Widget|Dialog|MainWindow)\b",
                                path.read_text()))
    return sorted(found)


def help_contexts(source):
    found = set()
    for path in (source / "frontend").rglob("*.cpp"):
        text = path.read_text()
        found.update(re.findall(r'setProperty\(\s*(?:"helpContext"|kHelpContextProperty)\s*,\s*(\d+)\)', text))
        found.update(re.findall(r"showHelp\((\d+)\)", text))
    for path in (source / "frontend").rglob("*"):
        if path.suffix in (".h", ".cpp"):
            found.update(re.findall(r"k\w*HelpContext\s*=\s*(\d+)", path.read_text()))
    return sorted(found, key=int)


class Html(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.links, self.pictures = {}, [], []
        self.text_length = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ("id", "name"):
            if attrs.get(key):
                self.ids.setdefault(attrs[key], self.text_length)
        if tag == "a" and attrs.get("href"):
            self.links.append(attrs["href"])
        if tag == "img":
            self.pictures.append(attrs.get("src", ""))

    def handle_data(self, data):
        self.text_length += len(data.strip())


def check_help(source, help_file):
    page = Html()
    page.feed(help_file.read_text())
    for link in page.links:
        if link.startswith("#") and link[1:] not in page.ids:
            problem(f"broken link {link} in {help_file.name}")
        elif not re.match(r"^(#|[a-z]+:)", link) and not (help_file.parent / link).exists():
            problem(f"link to a missing file {link} in {help_file.name}")
    for picture in page.pictures:
        if not (help_file.parent / picture).is_file():
            problem(f"missing picture {picture} in {help_file.name}")
    # A window's topic comes to the top only when enough text follows it.
    for context in help_contexts(source):
        anchor = f"context-{context}"
        if anchor not in page.ids:
            problem(f"the help has no topic {anchor}, which a window opens")
        elif page.text_length - page.ids[anchor] < 4000:
            problem(f"too little text follows the topic {anchor} for it to come to the top")
    return page


def check_sources(source, docs):
    flags_part = (docs / "parts/engine_flags.md").read_text()
    for flag in engine_flags(source):
        if not re.search(r"^`" + re.escape(flag) + r"[ `]", flags_part, re.M):
            problem(f"engine flag {flag} has no entry in docs/parts/engine_flags.md")
    options_part = (docs / "parts/console_options.md").read_text()
    for option in console_options(source):
        if not re.search(r"^`" + re.escape(option) + r"[ `=]", options_part, re.M):
            problem(f"console option {option} has no entry in docs/parts/console_options.md")
    windows = "".join(p.read_text() for p in (docs / "manual").glob("*.md"))
    for window in window_classes(source):
        if not re.search(r"^Window: `" + window + "`", windows, re.M):
            problem(f"window {window} has no topic (a line 'Window: `{window}`') in docs/manual")


def check_man(man_dir):
    for page in ("Corvex5.1", "Brindale.1"):
        text = (man_dir / page).read_text()
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES",
                        "ENVIRONMENT", "EXAMPLES", "SEE ALSO"):
            if not re.search(r'^\.SH "?' + section + r'"?$', text, re.M):
                problem(f"man page {page} has no section {section}")


def check_console_help(source, console):
    text = subprocess.run([str(console), "--help"], capture_output=True, text=True,
                          check=True).stdout
    for flag in engine_flags(source):
        if not re.search(r"^\s+" + re.escape(flag) + r"\s", text, re.M):
            problem(f"Corvex5 --help does not explain the engine flag {flag}")
    if "man Corvex5" not in text:
        problem("Corvex5 --help does not point to the man page")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--help-file", type=pathlib.Path, required=True)
    parser.add_argument("--man", type=pathlib.Path, required=True)
    parser.add_argument("--console", type=pathlib.Path, required=True)
    args = parser.parse_args()
    check_sources(args.source, args.source / "docs")
    check_help(args.source, args.help_file)
    check_man(args.man)
    check_console_help(args.source, args.console)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
