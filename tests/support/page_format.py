"""Reads a page of array_layout --html as docs/page-format.md describes it,
with Python's own HTML parser: by element, id, class and data- attribute,
never by the order of attributes or by the page's wording."""
import html.parser

# Elements that have no end tag.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
# Their content is text of their own, not markup.
RAW = {"script", "style"}


class Node:
    def __init__(self, tag, attributes, parent=None):
        self.tag = tag
        self.attributes = attributes
        self.parent = parent
        self.children = []  # Nodes and strings

    def get(self, name, default=None):
        return self.attributes.get(name, default)

    def classes(self):
        return self.get("class", "").split()

    def text(self):
        return "".join(child if isinstance(child, str) else child.text() for child in self.children)

    def elements(self):
        """Every element under this one, in document order."""
        for child in self.children:
            if isinstance(child, Node):
                yield child
                yield from child.elements()

    def find_all(self, tag=None, css_class=None, **attributes):
        """The elements under this one with that tag, class and attributes (data_role for data-role)."""
        wanted = {name.replace("_", "-"): value for name, value in attributes.items()}
        for element in self.elements():
            if tag is not None and element.tag != tag:
                continue
            if css_class is not None and css_class not in element.classes():
                continue
            if all(element.get(name) == value if value is not True else name in element.attributes
                   for name, value in wanted.items()):
                yield element

    def find(self, tag=None, css_class=None, **attributes):
        return next(self.find_all(tag, css_class, **attributes), None)


class _Builder(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", {})
        self.open = self.root

    def handle_starttag(self, tag, attrs):
        node = Node(tag, {name: value or "" for name, value in attrs}, self.open)
        self.open.children.append(node)
        if tag not in VOID:
            self.open = node

    def handle_startendtag(self, tag, attrs):
        self.open.children.append(Node(tag, {name: value or "" for name, value in attrs}, self.open))

    def handle_endtag(self, tag):
        node = self.open
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is self.root:
            raise ValueError(f"</{tag}> closes nothing open")
        self.open = node.parent

    def handle_data(self, data):
        self.open.children.append(data)


def parse(text):
    """The page as a tree of Nodes. A <template>'s content is parsed as its children."""
    builder = _Builder()
    builder.feed(text)
    builder.close()
    return builder.root


def canonical(node, depth=0):
    """The page as lines a reader sees the same way whatever the order of
    attributes or the line ends between elements: the style's and the script's
    own text, and the digests that name them, set aside."""
    lines = []
    for child in node.children:
        if isinstance(child, str):
            text = child.strip("\n")
            if text:
                lines.append("  " * depth + repr(text))
            continue
        attributes = dict(child.attributes)
        if child.tag == "meta" and attributes.get("http-equiv") == "Content-Security-Policy":
            attributes["content"] = "(the digests of the script and style)"
        lines.append("  " * depth + "<" + child.tag + "".join(
            f" {name}={value!r}" for name, value in sorted(attributes.items())) + ">")
        if child.tag in RAW:
            lines.append("  " * (depth + 1) + "(its own text)")
        else:
            lines += canonical(child, depth + 1)
    return lines


def marks_of(text):
    """data-marks: 'piece+names;piece-names' as (piece, sign, [names])."""
    changes = []
    for change in filter(None, text.split(";")):
        for k, character in enumerate(change):
            if character in "+-":
                changes.append((int(change[:k]), character, change[k + 1:].split(" ")))
                break
        else:
            raise ValueError(f"data-marks change without + or -: {change!r}")
    return changes


def numbers_of(text):
    """A space-separated list of numbers, such as data-focus or data-prints."""
    return [int(number) for number in text.split()]


def names_on(root):
    """The ids (a numbered one by its prefix: p, s, c, stack), classes and
    data- attributes that the page carries."""
    names = set()
    for element in root.elements():
        if "id" in element.attributes:
            names.add(element.get("id").rstrip("0123456789."))
        names.update(element.classes())
        names.update(name for name in element.attributes if name.startswith("data-"))
    return names
