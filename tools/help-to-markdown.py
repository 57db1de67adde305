#!/usr/bin/env python3
"""Renders the toolbox's help pages (help/en_US/*.xml) as one Markdown page,
docs/reference.md, for readers without Scilab, in the order of Scilab's
help browser.

    python3 tools/help-to-markdown.py            # writes docs/reference.md
    python3 tools/help-to-markdown.py --check    # fails if it is not up to date
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAGES = ROOT / "help" / "en_US"
OUTPUT = ROOT / "docs" / "reference.md"
DB = "{http://docbook.org/ns/docbook}"


def chapters(folder, title=None):
    """The pages in the order of the help builder (tbx_build_help): the
    pages of a folder by their file names, then its sub-folders, each a
    chapter titled by its CHAPTER file, by their names.  A list of (title,
    pages), the first one the book's own."""
    key = lambda path: path.name.lower()
    found = [(title, sorted(folder.glob("*.xml"), key=key))]
    for sub in sorted((p for p in folder.iterdir() if p.is_dir()), key=key):
        chapter = sub / "CHAPTER"
        named = re.search(r"^title\s*=\s*(.*)$", chapter.read_text(), re.M) if chapter.exists() else None
        found += chapters(sub, named.group(1).strip() if named else sub.name)
    return found
BLOCKS = {"para", "variablelist", "itemizedlist", "orderedlist", "programlisting", "screen",
          "informaltable", "table", "simplelist", "refsection"}
CODE = {"literal", "code", "varname", "function", "constant", "command", "filename"}


def tag_of(element):
    return element.tag.replace(DB, "")


def inline(element):
    """The text of an element with its inline markup as Markdown; block
    children are left to blocks()."""
    out = [element.text or ""]
    for child in element:
        tag = tag_of(child)
        if tag in BLOCKS:
            out.append(child.tail or "")
            continue
        text = inline(child)
        if tag in CODE:
            out.append("`" + text + "`")
        elif tag == "emphasis":
            out.append("**" + text + "**")
        elif tag == "link":
            target = child.get("linkend", "")
            if child.get("type") == "scilab":
                out.append(f"`{text}` (Scilab)")
            else:
                out.append(f"[{text}](#{target.lower()})")
        else:
            out.append(text)
        out.append(child.tail or "")
    return re.sub(r"\s+", " ", "".join(out)).strip()


def item(element, marker, indent):
    """A list item: its blocks, the first line after marker, the others
    indented under it."""
    body = blocks(element)
    while body and not body[-1]:
        body.pop()
    if not body:
        return [indent + marker.rstrip(), ""]
    pad = indent + " " * len(marker)
    return [indent + marker + body[0]] + [pad + line if line else "" for line in body[1:]]


def term_text(term):
    """A term of a variablelist: plain text is a name, shown as code."""
    text = inline(term)
    return f"`{text}`" if len(term) == 0 else text


def list_lines(entries):
    """The items of one list: tight when each is one line, else with a
    blank line between them."""
    if all(len(entry) == 1 for entry in entries):
        return [entry[0] for entry in entries] + [""]
    lines = []
    for entry in entries:
        lines += entry + [""]
    return lines


def table(element, indent):
    rows = []
    for tr in element.iter(DB + "tr"):
        rows.append([inline(cell).replace("|", "\\|") for cell in tr
                     if tag_of(cell) in ("td", "th")])
    if not rows:
        return []
    width = max(len(r) for r in rows)
    rows = [r + [""] * (width - len(r)) for r in rows]
    lines = [indent + "| " + " | ".join(rows[0]) + " |", indent + "|" + "---|" * width]
    lines += [indent + "| " + " | ".join(r) + " |" for r in rows[1:]]
    return lines + [""]


def blocks(element, depth=0):
    """The block children of element as Markdown lines; the text of a para
    comes before the blocks it holds."""
    lines = []
    indent = "  " * depth
    for child in element:
        tag = tag_of(child)
        if tag == "para":
            text = inline(child)
            if text:
                lines += [indent + text, ""]
            lines += blocks(child, depth)
        elif tag == "variablelist":
            entries = []
            for entry in child.findall(DB + "varlistentry"):
                terms = ", ".join(term_text(term) for term in entry.findall(DB + "term"))
                body = item(entry.find(DB + "listitem"), "", indent + "  ")
                first = body[0].strip() if body else ""
                entries.append([f"{indent}- **{terms}**" + (f": {first}" if first else "")] + body[1:])
            lines += list_lines(entries)
        elif tag in ("itemizedlist", "orderedlist"):
            entries = []
            for number, entry in enumerate(child.findall(DB + "listitem"), 1):
                marker = f"{number}. " if tag == "orderedlist" else "- "
                entries.append(item(entry, marker, indent))
            lines += list_lines(entries)
        elif tag in ("informaltable", "table"):
            lines += table(child, indent)
        elif tag == "simplelist":
            lines += [indent + ", ".join(inline(m) for m in child.findall(DB + "member")), ""]
        elif tag in ("programlisting", "screen"):
            lang = "scilab" if tag == "programlisting" else ""
            lines += [f"{indent}```{lang}"]
            lines += [indent + line if line else "" for line in (child.text or "").strip("\n").split("\n")]
            lines += [f"{indent}```", ""]
        elif tag == "refsection":
            title = child.find(DB + "title")
            lines += ["#### " + inline(title), ""] if title is not None else []
            lines += blocks(child, depth)
    return lines


def page(path):
    root = ET.parse(path).getroot()
    name = root.find(f"{DB}refnamediv/{DB}refname").text
    purpose = inline(root.find(f"{DB}refnamediv/{DB}refpurpose"))
    lines = [f"## {name}", "", f"{name} — {purpose}", ""]
    synopsis = root.find(f"{DB}refsynopsisdiv/{DB}synopsis")
    if synopsis is not None:  # an overview page has none
        lines += ["```scilab", synopsis.text.strip("\n"), "```", ""]
    for section in root.findall(DB + "refsection"):
        title = section.find(DB + "title").text
        lines += [f"### {title}", ""]
        if section.get("role") == "see also":
            links = [inline(m) for m in section.iter(DB + "member")]
            lines += [", ".join(links), ""]
        else:
            lines += blocks(section)
    return name, lines


def render():
    book = [(title, [page(p) for p in paths]) for title, paths in chapters(PAGES)]
    lines = ["# mirvast: function reference", "",
             "Rendered from the toolbox's help pages (`help/en_US/*.xml`, a sub-folder a chapter) by",
             "`tools/help-to-markdown.py`, in the order of Scilab's help browser; in Scilab,",
             "`help mvt_J_sc` shows the same pages.", ""]
    for title, pages in book:
        indent = "" if title is None else "  "
        lines += [] if title is None else [f"- {title}"]
        lines += [indent + f"- [{name}](#{name.lower()})" for name, _ in pages]
    lines += [""]
    for title, pages in book:
        for _, text in pages:
            lines += text
    return "\n".join(lines).rstrip("\n") + "\n"


def main():
    text = render()
    if sys.argv[1:] == ["--check"]:
        if not OUTPUT.exists() or OUTPUT.read_text() != text:
            print(f"{OUTPUT.relative_to(ROOT)} is not up to date: run python3 tools/help-to-markdown.py")
            return 1
        return 0
    OUTPUT.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
