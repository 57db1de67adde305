#!/usr/bin/env python3
"""Renders the toolbox's help pages (help/en_US/*.xml) as one Markdown page,
docs/reference.md, for readers without Scilab.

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
# Gateways first, then the macros, each group in alphabetical order.
ORDER = ["mvt_setf_sc", "mvt_J_sc", "mvt_T_sc", "mvt_washup_sc", "mvt_model_sc"]
BLOCKS = {"variablelist", "itemizedlist", "programlisting", "screen"}


def inline(element):
    """The text of an element with its inline markup as Markdown."""
    out = [element.text or ""]
    for child in element:
        tag = child.tag.replace(DB, "")
        if tag in BLOCKS:
            out.append(child.tail or "")
            continue
        text = inline(child)
        if tag == "literal":
            out.append("`" + text + "`")
        elif tag == "emphasis":
            out.append("**" + text + "**")
        elif tag == "link":
            target = child.get("linkend", "")
            if child.get("type") == "scilab":
                name = target.split("/")[-1]
                out.append(f"[{text}](https://help.scilab.org/docs/6.1.1/en_US/{name}.html)")
            else:
                out.append(f"[{text}](#{target.lower()})")
        else:
            out.append(text)
        out.append(child.tail or "")
    return re.sub(r"\s+", " ", "".join(out)).strip()


def blocks(element, depth=0):
    """The block children of element as Markdown lines."""
    lines = []
    indent = "  " * depth
    for child in element:
        tag = child.tag.replace(DB, "")
        if tag == "title":
            continue
        if tag == "para":
            text = inline(child)
            if text:
                lines += [indent + text, ""]
            lines += blocks(child, depth)
        elif tag == "variablelist":
            for entry in child.findall(DB + "varlistentry"):
                term = inline(entry.find(DB + "term"))
                item = entry.find(DB + "listitem")
                paras = [inline(p) for p in item.findall(DB + "para")]
                lines.append(f"{indent}- **`{term}`**: " + " ".join(p for p in paras if p))
                for p in item.findall(DB + "para"):
                    nested = blocks(p, depth + 1)
                    lines += [line for line in nested if line]
            lines.append("")
        elif tag == "itemizedlist":
            for item in child.findall(DB + "listitem"):
                lines.append(indent + "- " + " ".join(inline(p) for p in item.findall(DB + "para")))
            lines.append("")
        elif tag in ("programlisting", "screen"):
            lang = "scilab" if tag == "programlisting" else ""
            lines += [f"```{lang}", (child.text or "").strip("\n"), "```", ""]
    return lines


def page(path):
    root = ET.parse(path).getroot()
    name = root.find(f"{DB}refnamediv/{DB}refname").text
    purpose = inline(root.find(f"{DB}refnamediv/{DB}refpurpose"))
    synopsis = root.find(f"{DB}refsynopsisdiv/{DB}synopsis").text.strip("\n")
    lines = [f"## {name}", "", f"{name} — {purpose}", "", "```scilab", synopsis, "```", ""]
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
    pages = dict(page(p) for p in PAGES.glob("*.xml"))
    names = [n for n in ORDER if n in pages] + sorted(n for n in pages if n not in ORDER)
    lines = ["# mirvast: function reference", "",
             "Rendered from the toolbox's help pages (`help/en_US/*.xml`) by",
             "`tools/help-to-markdown.py`; in Scilab, `help mvt_J_sc` shows the same pages.", ""]
    lines += ["- " + f"[{n}](#{n.lower()})" for n in names] + [""]
    for n in names:
        lines += pages[n]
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
