#!/usr/bin/env python3
"""Checks that the page's format document names every id, class and data-
attribute on the pages the layout tool makes of the traces given.

    documented_page.py FORMAT.md ARRAY_LAYOUT TRACE...
"""
import re
import subprocess
import sys

import page_format


def main():
    documented = set(re.findall(r"`#?([a-z][a-z0-9-]*)`", open(sys.argv[1], encoding="utf-8").read()))
    missing = {}
    for trace in sys.argv[3:]:
        page = subprocess.run([sys.argv[2], "--html", trace], check=True, capture_output=True, timeout=60).stdout
        for name in page_format.names_on(page_format.parse(page.decode("utf-8"))) - documented:
            missing.setdefault(name, trace)
    for name, trace in sorted(missing.items()):
        print(f"{name}, on the page of {trace}, is not in {sys.argv[1]}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
