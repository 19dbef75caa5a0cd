#!/usr/bin/env python3
"""Compares, line by line, the call stack a page of array_layout --html shows
with the one gdb recorded while the program printed that line.

    compare_stack.py RECORDS PAGE

RECORDS holds one JSON object per trace line, as record_stack.py writes them:
the line's text and its frames in the program's own sources, innermost first,
each with its function, file, line, int values and `this`. The page must show
the same frames with the same function, file and line; each value it shows
must be gdb's, and a value it says the trace cannot show must be one gdb has;
`this` must point to the row object or array the page names.
"""
import html
import json
import re
import sys


def page_stacks(page):
    templates = {}
    for number, body in re.findall(r'<template id="stack(\d+)">(.*?)</template>', page, re.S):
        frames = []
        for attributes, text in re.findall(r'<li ([^>]*)>(.*?)</li>', body, re.S):
            attribute = dict(re.findall(r'([a-z-]+)="([^"]*)"', attributes))
            frames.append({
                "function": html.unescape(attribute["data-function"]),
                "file": html.unescape(attribute["data-file"]),
                "line": int(attribute["data-line"]),
                "text": text,
            })
        templates[number] = frames
    lines = []
    for attributes, text in re.findall(r'<li (data-marks="[^"]*"[^>]*)>(.*?)</li>', page, re.S):
        stack = re.search(r'data-stack="([^"]*)"', attributes).group(1).split(" ")
        values = iter(stack[1:])
        frames = []
        for frame in templates[stack[0]]:
            shown = {"function": frame["function"], "file": frame["file"], "line": frame["line"], "values": {},
                     "unknown": set(), "this": None}
            filled = re.sub(r"<var></var>", lambda _: next(values), frame["text"])
            values_text = re.search(r'<span class="values">(.*?)</span>', filled)
            if values_text:
                for name, value in re.findall(r"(\w+) = (-?\d+|<i>not in the trace</i>)", values_text.group(1)):
                    if value.startswith("<i>"):
                        shown["unknown"].add(name)
                    else:
                        shown["values"][name] = int(value)
            this = re.search(r'<span class="this">this: (.*?)</span>', filled)
            shown["this"] = html.unescape(this.group(1)) if this else None
            frames.append(shown)
        lines.append({"text": html.unescape(text), "frames": frames})
    return lines


def main():
    records = [json.loads(line) for line in open(sys.argv[1])]
    shown = page_stacks(open(sys.argv[2], encoding="utf-8").read())
    # The row objects' addresses, from their lines; Array2D's `this` is main's a.
    rows = [int(r["text"].split()[-1], 16) for r in records if r["text"].startswith("[2]")][1:]
    array = {f["this"] for r in records for f in r["frames"] if f["function"].startswith("Array2D::")}
    problems = []
    if len(records) != len(shown):
        problems.append(f"gdb saw {len(records)} lines, the page has {len(shown)}")
    for number, (record, line) in enumerate(zip(records, shown), 1):
        where = f"line {number} ({record['text']})"
        if record["text"] != line["text"]:
            problems.append(f"{where}: the page has '{line['text']}'")
            continue
        if len(record["frames"]) != len(line["frames"]):
            problems.append(f"{where}: gdb has {len(record['frames'])} frames, the page {len(line['frames'])}: "
                            f"{[f['function'] for f in record['frames']]} against "
                            f"{[f['function'] for f in line['frames']]}")
            continue
        for depth, (want, got) in enumerate(zip(record["frames"], line["frames"])):
            frame = f"{where}, frame {depth} ({want['function']})"
            for key in ("function", "file", "line"):
                if want[key] != got[key]:
                    problems.append(f"{frame}: {key} is {got[key]} on the page, {want[key]} in gdb")
            names = set(got["values"]) | got["unknown"]
            if names != set(want["values"]):
                problems.append(f"{frame}: the page shows {sorted(names)}, gdb has {sorted(want['values'])}")
            for name, value in got["values"].items():
                if want["values"].get(name) != value:
                    problems.append(f"{frame}: {name} = {value} on the page, {want['values'].get(name)} in gdb")
            this = got["this"] or ""
            if this.startswith("row object"):
                row = int(this.split()[2])
                if row >= len(rows) or want.get("this") != rows[row]:
                    problems.append(f"{frame}: this is {this} on the page, not so in gdb")
            elif this == "a":
                if len(array) != 1 or want.get("this") not in array or want.get("this") in rows:
                    problems.append(f"{frame}: this is a on the page, not so in gdb")
            elif "this" in want:
                problems.append(f"{frame}: gdb has a this, the page none")
    for problem in problems[:40]:
        print(problem)
    if problems:
        print(f"{len(problems)} differences")
        return 1
    print(f"{len(records)} lines: every frame as gdb shows it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
