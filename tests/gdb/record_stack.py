# A gdb script: runs the program and, at every line it writes to standard
# output, records the frames of the project's own sources with the function
# as gdb names it, the file and line, and the int parameters and locals in
# scope, as JSON, one line per trace line.
#   gdb -batch -x record_stack.py --args PROGRAM [ARG...]
# with RECORDS=file (where the records go) and SOURCE_ROOT=dir (the tree whose
# src/ counts as the program's own). Standard output must be unbuffered
# (_STDBUF_O=0 with coreutils' libstdbuf.so preloaded), so that each write
# comes from the statement that printed it.
import json
import os

import gdb

records_path = os.environ["RECORDS"]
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


pending = b""
records = []

gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("catch syscall write")
gdb.execute("run")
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
