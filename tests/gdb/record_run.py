# A gdb script: runs the program and records, in order, every line it writes
# to standard output, every call of the global operator new, new[], delete
# and delete[] that its own sources make, and the two stores the lesson is
# about, with the frames of those sources at that moment: the function as gdb
# names it, the file and line, the int parameters and locals in scope, and
# `this`. One JSON object a line:
#   {"text": ..., "frames": [...]}                          a line written
#   {"call": "new[]", "size": 32, "address": ..., "frames": [...]}
#   {"statement": "write", "frames": [...]}    main's a[i][j] = 1; begins
#   {"statement": "store", "frames": [...]}    a row object's constructor has
#                                              returned into rows[r] = ...
# where a new that threw has the address null, and a delete has no size
# unless it is the sized one.
#   gdb -batch -x record_run.py --args PROGRAM [ARG...]
# with RECORDS=file (where the records go), SOURCE_ROOT=dir (the tree whose
# src/ counts as the program's own) and MAX_RECORDS=n (more records than the
# run can make: past them it is a runaway, killed at once). Standard output must be unbuffered
# (_STDBUF_O=0 with coreutils' libstdbuf.so preloaded), so that each write
# comes from the statement that printed it. Every value is read from
# registers or memory: nothing is called in the program.
import json
import os

import gdb

records_path = os.environ["RECORDS"]
max_records = int(os.environ["MAX_RECORDS"])
root = os.path.realpath(os.environ["SOURCE_ROOT"])
own = os.path.join(root, "src") + os.sep


def int_values(frame):
    """The int parameters and locals in scope, as gdb shows them; main's
    parameters are left out, since the page cannot know how it was run."""
    values = {}
    block = frame.block()
    while block is not None:
        for symbol in block:
            if not (symbol.is_argument or symbol.is_variable) or symbol.name.startswith("__"):
                continue
            if symbol.is_argument and frame.name() == "main":
                continue
            if symbol.type.strip_typedefs().name != "int":
                continue
            try:
                values.setdefault(symbol.name, int(symbol.value(frame)))
            except gdb.error:
                pass  # declared in a block the program is not in yet: not in scope
        if block.function is not None:
            break
        block = block.superblock
    return values


def own_frames():
    frames = []
    frame = gdb.newest_frame()
    while frame is not None:
        sal = frame.find_sal()
        if sal.symtab is not None and os.path.realpath(sal.symtab.fullname()).startswith(own):
            record = {
                "function": frame.name(),
                "file": os.path.relpath(os.path.realpath(sal.symtab.fullname()), root),
                "line": sal.line,
                "values": int_values(frame),
            }
            try:
                record["this"] = int(frame.read_var("this"))
            except ValueError:
                pass
            frames.append(record)
        frame = frame.older()
    return frames


# The allocation functions by the names gdb gives them, and what each is called.
allocators = {
    "operator new(unsigned long)": "new",
    "operator new[](unsigned long)": "new[]",
    "operator delete(void*)": "delete",
    "operator delete(void*, unsigned long)": "delete",
    "operator delete[](void*)": "delete[]",
    "operator delete[](void*, unsigned long)": "delete[]",
}

pending = b""
records = []


def is_allocator(frame):
    """gdb names a function with its parameters where it has no debugging
    information for it, and without them where it has."""
    name = frame.name() or ""
    return name.split("(")[0] in {allocator.split("(")[0] for allocator in allocators}


# The calls entered and not yet returned from, by where they will return to.
open_calls = set()


class Returned(gdb.FinishBreakpoint):
    """Where an allocation function returns: a new's result, from the register
    the ABI returns it in. A new that throws never gets here."""

    def __init__(self, frame, record, key):
        super().__init__(frame, internal=True)
        self.record = record
        self.key = key

    def stop(self):
        if self.record["call"].startswith("new"):
            self.record["address"] = int(gdb.parse_and_eval("(unsigned long) $rax"))
        open_calls.discard(self.key)
        return False

    def out_of_scope(self):
        open_calls.discard(self.key)


class Allocator(gdb.Breakpoint):
    """At the first instruction of an allocation function, where its arguments
    are still in their registers. Only the outermost call counts: new[] and
    the sized delete call the plain ones, by a call or by a jump that leaves
    the same return address on the stack."""

    def __init__(self, address, kind, sized):
        super().__init__("*" + hex(address), internal=True)
        self.kind = kind
        self.sized = sized

    def stop(self):
        frame = gdb.newest_frame()
        caller = frame.older()
        # Where the call returns to, and the stack slot that says so: a new
        # that threw leaves its key behind, and no other call has the same.
        key = (int(gdb.parse_and_eval("(unsigned long) $rsp")), int(gdb.parse_and_eval("*(unsigned long *) $rsp")))
        if (caller is not None and is_allocator(caller)) or key in open_calls:
            return False
        record = {"call": self.kind, "frames": own_frames()}
        if self.kind.startswith("new"):
            record["size"] = int(gdb.parse_and_eval("(unsigned long) $rdi"))
            record["address"] = None
        else:
            record["address"] = int(gdb.parse_and_eval("(unsigned long) $rdi"))
            if self.sized:
                record["size"] = int(gdb.parse_and_eval("(unsigned long) $rsi"))
        open_calls.add(key)
        Returned(frame, record, key)
        records.append(record)
        return False


class Write(gdb.Breakpoint):
    """At the start of main's a[i][j] = 1;, each time round the loop."""

    def stop(self):
        records.append({"statement": "write", "frames": own_frames()})
        return False


class Stored(gdb.FinishBreakpoint):
    """Where a row object's constructor returns, into the statement that
    stores its address; one that throws never returns."""

    def stop(self):
        records.append({"statement": "store", "frames": own_frames()})
        return False

    def out_of_scope(self):
        pass


class Constructed(gdb.Breakpoint):
    """At the start of Array1D's constructor: its return is the store."""

    def stop(self):
        Stored(gdb.newest_frame(), internal=True)
        return False


def line_of(path, text):
    """The number of the first line of one of the program's sources that holds text."""
    with open(os.path.join(root, path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            if text in line:
                return number
    raise RuntimeError(f"{path} has no {text!r}")


def entry_of(address):
    """The first instruction of the function that holds address."""
    where = gdb.execute("info symbol " + hex(address), to_string=True).split(" in section")[0]
    offset = int(where.rsplit(" + ", 1)[1]) if " + " in where else 0
    return address - offset


gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("start")  # the shared libraries are loaded: every allocator has its address
for name, kind in allocators.items():
    try:
        located = gdb.Breakpoint(name, internal=True)
    except gdb.error:
        continue
    for location in located.locations:
        Allocator(entry_of(location.address), kind, name.startswith("operator delete") and "," in name)
    located.delete()
Write(f"{os.path.join(root, 'src/main.cpp')}:{line_of('src/main.cpp', 'a[i][j] = 1;')}", internal=True)
Constructed("Array1D::Array1D", internal=True)
gdb.execute("catch syscall write")
gdb.execute("continue")
while True:
    try:
        frame = gdb.newest_frame()
    except gdb.error:
        break  # the program has ended
    fd = int(gdb.parse_and_eval("$rdi"))
    if fd == 1:
        count = int(gdb.parse_and_eval("$rdx"))
        address = int(gdb.parse_and_eval("$rsi"))
        data = bytes(gdb.selected_inferior().read_memory(address, count))
        # A line may take several writes; its frames are those of the write that ends it.
        text = pending + data
        lines = text.split(b"\n")
        pending = lines.pop()
        for line in lines:
            records.append({"text": line.decode("latin-1").rstrip("\r"), "frames": own_frames()})
    if len(records) > max_records:
        print(f"the run went on past {max_records} records, more than a run of its size makes: stopped")
        gdb.execute("kill")
        os._exit(3)
    # Each write stops twice, on entry and on return: go on past both.
    gdb.execute("continue")
    try:
        gdb.newest_frame()
    except gdb.error:
        break
    gdb.execute("continue")

with open(records_path, "w") as out:
    for record in records:
        out.write(json.dumps(record) + "\n")
