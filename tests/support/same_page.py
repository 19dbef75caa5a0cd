#!/usr/bin/env python3
"""Checks that the layout tool still makes the same pages of the traces in a
folder: each page, read as a reader sees it (its script's and style's own
text set aside), must have the digest the folder's digests.txt records.

    same_page.py ARRAY_LAYOUT FOLDER [--update]

A change to what a page shows is meant to change a digest: check the page by
eye and in the browsers, then run with --update and commit digests.txt.
"""
import hashlib
import pathlib
import subprocess
import sys

import page_format


def digest(layout, trace):
    page = subprocess.run([layout, "--html", str(trace)], check=True, capture_output=True, timeout=60).stdout
    lines = page_format.canonical(page_format.parse(page.decode("utf-8")))
    return hashlib.sha256("\n".join(lines).encode("utf-8")).hexdigest()


def main():
    layout, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    record = folder / "digests.txt"
    made = {trace.stem: digest(layout, trace) for trace in sorted(folder.glob("*.trace"))}
    if sys.argv[3:] == ["--update"]:
        record.write_text("".join(f"{name} {value}\n" for name, value in made.items()))
        print(f"recorded {len(made)} digests in {record}")
        return 0
    recorded = dict(line.split() for line in record.read_text().splitlines())
    changed = sorted(name for name in made.keys() | recorded.keys() if made.get(name) != recorded.get(name))
    for name in changed:
        print(f"the page of {name}.trace is not the one recorded")
    if changed:
        print(f"if the change is meant, run: python3 {' '.join(sys.argv[:3])} --update")
        return 1
    print(f"{len(made)} pages as recorded")
    return 0


if __name__ == "__main__":
    sys.exit(main())
