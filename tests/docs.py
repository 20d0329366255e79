#!/usr/bin/python3
"""The README is a player's page of at most 200 lines, and every link of it
and of docs/ leads somewhere: a file of the repository (or a folder), and a
heading of the page linked to where the link names one.
    docs.py REPO"""
import os
import re
import sys


def slug(heading):
    """A heading's anchor as the Markdown viewers make it."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {slug(m.group(1)) for m in re.finditer(r"^#+ (.*)$", f.read(), re.M)}


def main():
    repo = sys.argv[1]
    faults = []
    readme = os.path.join(repo, "README.md")
    with open(readme, encoding="utf-8") as f:
        lines = f.read().count("\n")
    if lines > 200:
        faults.append("README.md has %d lines, more than 200" % lines)
    pages = [readme] + [os.path.join(repo, "docs", n) for n in sorted(os.listdir(os.path.join(repo, "docs")))
                        if n.endswith(".md")]
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            file, _, anchor = target.partition("#")
            where = os.path.normpath(os.path.join(os.path.dirname(page), file)) if file else page
            name = os.path.relpath(page, repo)
            if not os.path.exists(where):
                faults.append("%s links to %s, which is not there" % (name, target))
            elif anchor and where.endswith(".md") and anchor not in anchors(where):
                faults.append("%s links to %s, a heading its page lacks" % (name, target))
    for fault in faults:
        print("FAIL: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
