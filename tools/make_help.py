#!/usr/bin/env python3
"""Builds the editor's help page kolvex.html from the Markdown of docs/.

    make_help.py OUTPUT.html FILE.md [FILE.md ...]

docs/editor.md comes first, docs/manual.md (the user's manual) second, any
other file after them; a file that does not exist is passed over, so the help
builds before the manual is written. The Markdown understood is the plain
part everybody writes: headings, paragraphs, lists, tables, fenced code,
inline code, emphasis and links. A heading ending in {#name} gets that anchor
(the editor's help topics are the anchors "topic<N>"); every other heading
gets one from its words. Each file's start carries the anchor of its name
("editor", "manual"), so the editor's pages link to the manual's sections
instead of copying them.
"""
import html
import os
import re
import sys

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*(?:\{#([A-Za-z0-9_-]+)\})?\s*$")
LIST_ITEM = re.compile(r"^(\s*)([-*]|\d+\.)\s+(.*)$")
TABLE_RULE = re.compile(r"^\s*\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?\s*$")


def slug(text):
    """The anchor a heading gets where Markdown is shown on the web: lower case,
    punctuation dropped, blanks turned into hyphens."""
    words = re.sub(r"[^a-z0-9 _-]", "", re.sub(r"<[^>]*>|`", "", text).lower()).strip().replace(" ", "-")
    return words or "section"


def inline(text):
    """Inline Markdown to HTML: code spans first, so nothing inside them changes."""
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if len(part) >= 2 and part.startswith("`") and part.endswith("`"):
            out.append("<code>" + html.escape(part[1:-1]) + "</code>")
            continue
        t = html.escape(part, quote=False)
        t = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)", lambda m: '<a href="%s">%s</a>' % (m.group(2), m.group(1)), t)
        t = re.sub(r"\*\*([^*]+)\*\*", r"<b>\1</b>", t)
        t = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"<i>\1</i>", t)
        out.append(t)
    return "".join(out)


def table_cells(line):
    line = line.strip()
    if line.startswith("|"):
        line = line[1:]
    if line.endswith("|"):
        line = line[:-1]
    return [c.strip() for c in line.split("|")]


class Converter:
    def __init__(self):
        self.out = []
        self.used = set()

    def anchor(self, wanted):
        name, n = wanted, 2
        while name in self.used:
            name, n = "%s-%d" % (wanted, n), n + 1
        self.used.add(name)
        return name

    def convert(self, lines):
        i = 0
        while i < len(lines):
            line = lines[i]
            if not line.strip():
                i += 1
            elif line.startswith("```"):
                i = self.code(lines, i)
            elif HEADING.match(line):
                self.heading(HEADING.match(line))
                i += 1
            elif line.lstrip().startswith("<"):
                self.out.append(line)  # raw HTML passes through
                i += 1
            elif "|" in line and i + 1 < len(lines) and TABLE_RULE.match(lines[i + 1]):
                i = self.table(lines, i)
            elif LIST_ITEM.match(line):
                i = self.list(lines, i)
            else:
                i = self.paragraph(lines, i)

    def code(self, lines, i):
        body = []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(html.escape(lines[i]))
            i += 1
        self.out.append("<pre>" + "\n".join(body) + "</pre>")
        return i + 1

    def heading(self, m):
        level, text, wanted = len(m.group(1)), m.group(2), m.group(3)
        name = self.anchor(wanted or slug(text))
        self.out.append('<h%d id="%s"><a name="%s"></a>%s</h%d>' % (level, name, name, inline(text), level))

    def table(self, lines, i):
        rows = ["<tr>" + "".join("<th>%s</th>" % inline(c) for c in table_cells(lines[i])) + "</tr>"]
        i += 2
        while i < len(lines) and "|" in lines[i] and lines[i].strip():
            rows.append("<tr>" + "".join("<td>%s</td>" % inline(c) for c in table_cells(lines[i])) + "</tr>")
            i += 1
        self.out.append('<table border="1" cellspacing="0" cellpadding="3">' + "".join(rows) + "</table>")
        return i

    def list(self, lines, i):
        ordered = LIST_ITEM.match(lines[i]).group(2)[0].isdigit()
        items = []
        while i < len(lines):
            m = LIST_ITEM.match(lines[i])
            if m:
                items.append(m.group(3))
            elif lines[i].startswith((" ", "\t")) and lines[i].strip() and items:
                items[-1] += " " + lines[i].strip()  # continuation of the item
            else:
                break
            i += 1
        tag = "ol" if ordered else "ul"
        self.out.append("<%s>%s</%s>" % (tag, "".join("<li>%s</li>" % inline(t) for t in items), tag))
        return i

    def paragraph(self, lines, i):
        text = []
        while i < len(lines) and lines[i].strip() and not (
                HEADING.match(lines[i]) or lines[i].startswith("```") or LIST_ITEM.match(lines[i])):
            text.append(lines[i].strip())
            i += 1
        self.out.append("<p>" + inline(" ".join(text)) + "</p>")
        return i


def order(paths):
    first = {"editor.md": 0, "manual.md": 1}
    return sorted(paths, key=lambda p: (first.get(os.path.basename(p), 2), os.path.basename(p)))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: make_help.py OUTPUT.html FILE.md [FILE.md ...]\n")
        return 2
    converter = Converter()
    for path in order(argv[2:]):
        if not os.path.exists(path):
            continue
        name = converter.anchor(os.path.splitext(os.path.basename(path))[0])
        converter.out.append('<a name="%s" id="%s"></a>' % (name, name))
        with open(path, encoding="utf-8") as f:
            converter.convert(f.read().splitlines())
        converter.out.append("<hr/>")
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>Kolvex Help</title></head>\n<body>\n"
            + "\n".join(converter.out) + "\n</body></html>\n")
    tmp = argv[1] + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(tmp, argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
