#!/usr/bin/env python3
"""Writes the option list of mvt_solve_sc's help page (help/en_US/mvt_solve_sc.xml,
between its two markers) from the table of the options,
mvt_solve_option_table in macros/private/mvt_solve_options.sci.

    python3 tools/option-table.py            # writes the list into the page
    python3 tools/option-table.py --check    # fails if it is not up to date

Then python3 tools/help-to-markdown.py renders the page into docs/reference.md.
"""
import pathlib
import re
import sys
from xml.sax.saxutils import escape

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "macros" / "private" / "mvt_solve_options.sci"
PAGE = ROOT / "help" / "en_US" / "mvt_solve_sc.xml"
BEGIN = ("<!-- The option list, written from the table of macros/private/mvt_solve_options.sci "
         "by tools/option-table.py: edit the table and run it. -->")
END = "<!-- The end of the option list. -->"
COLUMNS = ["name", "methods", "kind", "accepts", "default", "setting", "doc"]
STRING = re.compile(r'"((?:[^"\']|""|\'\')*)"')


def matrix(source, function):
    """The rows of the string matrix that function (a line
    "function v = name()") builds, each a list of its strings."""
    start = re.search(r"^function \w+ = " + function + r"\(\)$", source, re.M)
    if start is None:
        sys.exit(f"{TABLE.relative_to(ROOT)}: no function {function}")
    body = source[start.end():source.index("endfunction", start.end())]
    rows = []
    for line in body.splitlines():
        line = line.strip()
        if line.startswith('"'):
            rows.append([s.replace('""', '"').replace("''", "'") for s in STRING.findall(line)])
    return rows


def literal(text):
    return f"<literal>{escape(text)}</literal>"


def alternatives(words):
    """"a", "b" or "c", each a literal."""
    shown = [literal(w) for w in words]
    return shown[0] if len(shown) == 1 else ", ".join(shown[:-1]) + " or " + shown[-1]


def accepted(option, ranges):
    """What the option accepts, in the words of its check."""
    kind, accepts = option["kind"], option["accepts"].split()
    if kind in ("number", "number or []"):
        return escape(ranges[accepts[-1]][0].lower() + ranges[accepts[-1]][1:])
    if kind == "choice":
        return alternatives([f'"{w}"' for w in accepts])
    if kind == "choice or []":
        return alternatives([f'"{w}"' for w in accepts] + ["[]"])
    if kind == "boolean":
        return "a boolean"
    if kind == "function or []":
        return "a Scilab function or " + literal("[]")
    if kind == "control bound":
        return "a scalar, a C-by-1 or a C-by-T matrix" + (
            ", at least " + literal("umin") if accepts == ["upper"] else "")
    if kind == "functions":
        return "a vector of 4 function names"
    sys.exit(f"{TABLE.relative_to(ROOT)}: option {option['name']}: unknown kind {kind!r}")


def methods(option):
    used = option["methods"].split()
    if used == ["al", "ipm"]:
        return "both methods"
    return literal(f'"{used[0]}"') + " only"


def option_list(indent):
    source = TABLE.read_text()
    options = [dict(zip(COLUMNS, row)) for row in matrix(source, "mvt_solve_option_table")]
    ranges = {row[0]: row[1] for row in matrix(source, "mvt_solve_option_ranges")}
    lines = [indent + "<variablelist>"]
    for option in options:
        if len(option) != len(COLUMNS):
            sys.exit(f"{TABLE.relative_to(ROOT)}: a row of {len(option)} columns: {option}")
        text = (f"{accepted(option, ranges)}, default {literal(option['default'])}; "
                f"{methods(option)}: {escape(option['doc'])}.")
        lines += [indent + "    <varlistentry>",
                  indent + f"        <term>{option['name']}</term>",
                  indent + f"        <listitem><para>{text}</para></listitem>",
                  indent + "    </varlistentry>"]
    return lines + [indent + "</variablelist>"]


def render():
    page = PAGE.read_text()
    head, rest = page.split(BEGIN + "\n", 1)
    _, tail = rest.split(END, 1)
    indent = head[head.rindex("\n") + 1:]
    return head + BEGIN + "\n" + "\n".join(option_list(indent)) + "\n" + indent + END + tail


def main():
    text = render()
    if sys.argv[1:] == ["--check"]:
        if PAGE.read_text() != text:
            print(f"{PAGE.relative_to(ROOT)}: the option list is not that of the table: "
                  "run python3 tools/option-table.py")
            return 1
        return 0
    PAGE.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
