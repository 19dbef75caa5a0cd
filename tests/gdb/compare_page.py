#!/usr/bin/env python3
"""Compares a page of array_layout --html, step by step, with what gdb
recorded while the program ran.

    compare_page.py RECORDS PAGE

RECORDS holds one JSON object per event, as record_run.py writes them: a line
the program printed, a call of operator new, new[], delete or delete[], or a
write or store, each with the frames of the program's own sources,
innermost first.

The page's steps, printed and not, must be gdb's events in gdb's order:
- each printed line is the line gdb saw, each write and store step is gdb's
  write or store, and each step that calls the allocator is gdb's call of
  that kind, all with the same frames: function, file,
  line, the int values the page shows, and what `this` points to;
- where the trace cannot tell which of a row's two allocations failed, the
  page names both, and either of gdb's sequences for that row will do;
- at every step, the heap pieces the page draws as live (allocated and not
  given back) are exactly the allocations gdb has seen made and not freed:
  the table, each row object and each row's block, known by the page's call
  that made them and checked against the addresses the trace printed;
- on the heap by address, each piece placed at an address is gdb's
  allocation there: its number is its place among gdb's calls of new, and a
  size the page gives is the size new was asked for.
"""
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
import page_format  # noqa: E402


def frames_of(template, values):
    """A stack template's frames, its <var> slots filled from values in order."""
    frames = []
    for frame in template.find_all("li"):
        shown = {"function": frame.get("data-function"), "file": frame.get("data-file"),
                 "line": int(frame.get("data-line")), "values": {}, "unknown": set(), "this": None}
        shown_values = frame.find("span", "values")
        if shown_values:
            name = None
            for child in shown_values.children:
                if isinstance(child, str):
                    found = re.search(r"(\w+) = $", child)
                    name = found.group(1) if found else name
                elif child.tag == "var":
                    shown["values"][name] = int(next(values))
                elif child.tag == "i":
                    shown["unknown"].add(name)
        this = frame.find("span", "this")
        if this:
            shown["this"] = "".join(child if isinstance(child, str) else next(values) for child in this.children)
            shown["this"] = shown["this"].removeprefix("this: ")
        frames.append(shown)
    return frames


def page_steps(root):
    templates = {element.get("id")[len("stack"):]: element
                 for element in root.find_all("template") if element.get("id", "").startswith("stack")}
    roles = {element.get("id")[1:]: element.get("data-role") for element in root.find_all("g", "piece")}
    steps = []
    for item in root.find(id="trace").find_all("li"):
        place = item.get("id")[1:]
        stack = item.get("data-stack").split(" ")
        values = iter(stack[1:])
        frames = frames_of(templates[stack[0]], values)
        changes = [(roles[str(piece)], sign, names) for piece, sign, names in page_format.marks_of(
            item.get("data-marks", ""))]
        text = "".join(child for child in item.children if isinstance(child, str)).strip()
        steps.append({"printed": "." not in place, "place": place, "text": text,
                      "call": item.get("data-call"), "case": item.get("data-case"),
                      "statement": item.get("data-statement"),
                      "frames": frames, "changes": changes})
    return steps


def describe(record):
    """A record of gdb's as a problem names it."""
    return record.get("text") or record.get("call") or record["statement"]


def heap_role(role):
    """The allocation a piece of the picture belongs to, or None for a's and the table's slots."""
    words = role.split(" ")
    if words[0] in ("row", "block"):
        return role
    if words[0] == "cell":
        return "block " + words[1]
    return "table" if role == "table" else None


# A call as the page names it, and as gdb does.
KINDS = {"new[] table": "new[]", "new row": "new", "new[] block": "new[]", "delete[] block": "delete[]",
         "delete row": "delete", "delete[] table": "delete[]"}


def call_kind(call):
    return KINDS[call if call in KINDS else call.rsplit(" ", 1)[0]]


def call_role(call):
    return "table" if call.endswith("table") else " ".join(call.split(" ")[-2:])


class Comparison:
    def __init__(self, records, steps):
        self.records = records
        self.steps = steps
        self.problems = []
        self.address_of = {}  # role -> the address gdb saw allocated for it
        self.live = set()  # roles gdb has seen allocated and not freed
        self.marks = {}  # role of piece -> its marks on the page
        self.array = {f["this"] for r in records for f in r["frames"]
                      if f["function"].startswith("Array2D::") and "this" in f}

    def problem(self, where, text):
        self.problems.append(f"{where}: {text}")

    def frames(self, where, record, frames):
        if len(record["frames"]) != len(frames):
            self.problem(where, f"gdb has {[f['function'] for f in record['frames']]}, "
                                f"the page {[f['function'] for f in frames]}")
            return
        for depth, (want, got) in enumerate(zip(record["frames"], frames)):
            frame = f"{where}, frame {depth} ({want['function']})"
            for key in ("function", "file", "line"):
                if want[key] != got[key]:
                    self.problem(frame, f"{key} is {got[key]} on the page, {want[key]} in gdb")
            names = set(got["values"]) | got["unknown"]
            if names != set(want["values"]):
                self.problem(frame, f"the page shows {sorted(names)}, gdb has {sorted(want['values'])}")
            for name, value in got["values"].items():
                if want["values"].get(name) != value:
                    self.problem(frame, f"{name} = {value} on the page, {want['values'].get(name)} in gdb")
            this = got["this"] or ""
            if this.startswith("row object"):
                role = "row " + this.split()[2]
                if want.get("this") is None or want.get("this") != self.address_of.get(role):
                    self.problem(frame, f"this is {this} on the page, not so in gdb")
            elif this == "a":
                if len(self.array) != 1 or want.get("this") not in self.array \
                        or want.get("this") in self.address_of.values():
                    self.problem(frame, "this is a on the page, not so in gdb")
            elif "this" in want:
                self.problem(frame, "gdb has a this, the page none")

    def heap(self, where):
        """The page's live pieces against gdb's live allocations."""
        drawn = {}
        for role, marks in self.marks.items():
            allocation = heap_role(role)
            if allocation is None:
                continue
            live = bool(marks & {"allocated", "shown"}) and "released" not in marks
            state = "maybe" if "uncertain" in marks and live else live
            if drawn.get(allocation) is not True:  # any cell of a block that is live makes it live
                drawn[allocation] = state
        for allocation in sorted(set(drawn) | self.live):
            page = drawn.get(allocation, False)
            if page != "maybe" and page != (allocation in self.live):
                self.problem(where, f"{allocation} is {'live' if page else 'not live'} on the page, "
                                    f"{'live' if allocation in self.live else 'not live'} in gdb")

    def printed_addresses(self):
        """The addresses the trace printed are those of gdb's allocations."""
        lines = [r["text"] for r in self.records if "text" in r]
        expected = {}
        rows = 0
        element_first = None
        for number, line in enumerate(lines):
            address = int(line.split()[-1], 16) if line.startswith(("[1]", "[2]")) else None
            if number == 0:
                expected["table"] = address
            elif line.startswith("[1]"):
                if element_first is None:
                    element_first = address
            elif line.startswith("[2]"):
                expected[f"row {rows}"] = address
                if element_first is not None:
                    expected[f"block {rows}"] = element_first
                element_first = None
                rows += 1
        for role, address in expected.items():
            if self.address_of.get(role) != address:
                self.problems.append(f"the trace prints {role} at {address:x}, gdb allocated it at "
                                     f"{self.address_of.get(role, 0):x}")

    def run(self):
        events = iter(enumerate(self.records, 1))
        block_failed = None  # for the row that failed: whether it was its block's allocation
        for step in self.steps:
            where = f"{'line' if step['printed'] else 'step'} {step['place']} ({step['text']})"
            for role, sign, names in step["changes"]:
                marks = self.marks.setdefault(role, set())
                (marks.update if sign == "+" else marks.difference_update)(names)
            skipped = step["case"] == "if-block-failed" and block_failed is False
            if step["printed"] or step["statement"] or (step["call"] and not skipped):
                number, record = next(events, (None, None))
                if record is None:
                    self.problem(where, "gdb saw nothing more")
                    return
                if step["printed"]:
                    if record.get("text") != step["text"]:
                        self.problem(where, f"gdb's event {number} is {describe(record)}")
                        return
                elif step["statement"]:
                    if record.get("statement") != step["statement"]:
                        self.problem(where, f"gdb's event {number} is {describe(record)}, not {step['statement']}")
                        return
                else:
                    if record.get("call") != call_kind(step["call"]):
                        self.problem(where, f"gdb's event {number} is {describe(record)}, "
                                            f"not {call_kind(step['call'])}")
                        return
                    role = call_role(step["call"])
                    if record["call"].startswith("new"):
                        failed = record["address"] is None
                        if step["case"] == "may-fail":
                            block_failed = not failed
                        elif failed != (step["case"] == "if-block-failed"):
                            self.problem(where, "gdb's allocation " + ("failed" if failed else "succeeded"))
                        if not failed:
                            self.address_of[role] = record["address"]
                            self.live.add(role)
                            if role.startswith("block") and record["size"] != 4 * int(step["text"].split("[")[1]
                                                                                       .split("]")[0]):
                                self.problem(where, f"gdb's block is {record['size']} bytes")
                    else:
                        if record["address"] != self.address_of.get(role):
                            self.problem(where, f"gdb gives back {record['address']:x}, not {role}")
                        self.live.discard(role)
                self.frames(where, record, step["frames"])
            self.heap(where)
        for number, record in events:
            self.problem(f"gdb's event {number} ({describe(record)})", "not on the page")
        self.printed_addresses()


def map_problems(records, root):
    """The map's placed pieces against gdb's calls of new."""
    news = [r for r in records if r.get("call", "").startswith("new")]
    strip = root.find("ol", "strip")
    entries = list(strip.find_all("li", "entry")) if strip else []
    problems = [] if entries else ["the map places no piece"]
    for entry in entries:
        number = entry.get("data-allocation")
        at = [k for k, record in enumerate(news) if record["address"] == int(entry.get("data-start"), 16)]
        if len(at) != 1:
            problems.append(f"the map's {entry.get('data-role')} is at no address gdb's new gave")
            continue
        if int(number) != at[0] + 1:
            problems.append(f"the map's {entry.get('data-role')} is allocation {number}, gdb's call {at[0] + 1} of new")
        if entry.get("data-bytes") and int(entry.get("data-bytes")) != news[at[0]]["size"]:
            problems.append(f"the map's {entry.get('data-role')} is {entry.get('data-bytes')} bytes, "
                            f"gdb's new was asked for {news[at[0]]['size']}")
    return problems


def main():
    records = [json.loads(line) for line in open(sys.argv[1])]
    page = page_format.parse(open(sys.argv[2], encoding="utf-8").read())
    steps = page_steps(page)
    comparison = Comparison(records, steps)
    comparison.run()
    comparison.problems += map_problems(records, page)
    for problem in comparison.problems[:40]:
        print(problem)
    if comparison.problems:
        print(f"{len(comparison.problems)} differences")
        return 1
    calls = sum(1 for r in records if "call" in r)
    print(f"{len(steps)} steps: gdb's {len(records) - calls} lines and {calls} calls of the allocator, "
          "every frame, the live heap and the map's pieces as gdb shows them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
