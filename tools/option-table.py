#!/usr/bin/env python3
"""Writes the option lists of the help pages of mvt_solve_sc and mvt_check_sc
(help/en_US/<number>_<function>.xml, between their two markers) from the tables of
their options, mvt_solve_option_table in macros/private/mvt_solve_options.sci
and mvt_check_option_table in macros/private/mvt_check_options.sci, with the
ranges of numbers that both share (mvt_option_ranges in
macros/private/mvt_options.sci).

    python3 tools/option-table.py            # writes the lists into the pages
    python3 tools/option-table.py --check    # fails if one is not up to date

Then python3 tools/help-to-markdown.py renders the pages into docs/reference.md.
"""
import pathlib
import re
import sys
from xml.sax.saxutils import escape

ROOT = pathlib.Path(__file__).resolve().parent.parent
MACROS = ROOT / "macros" / "private"
RANGES = MACROS / "mvt_options.sci"
END = "<!-- The end of the option list. -->"
STRING = re.compile(r'"((?:[^"\']|""|\'\')*)"')


def matrix(path, function):
    """The rows of the string matrix that function (a line
    "function v = name()") of the file path builds, each a list of its
    strings."""
    source = path.read_text()
    start = re.search(r"^function \w+ = " + function + r"\(\)$", source, re.M)
    if start is None:
        sys.exit(f"{path.relative_to(ROOT)}: no function {function}")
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


def doc(text):
    """A row's documentation: text between backquotes is a literal."""
    return re.sub(r"`([^`]*)`", lambda m: f"<literal>{m.group(1)}</literal>", escape(text))


def shared_kind(kind, accepts, ranges):
    """What an option of a kind that every table may use accepts, in the
    words of its check (mvt_option_check); None for another kind."""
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
    return None


def solve_kind(kind, accepts):
    if kind == "control bound":
        return "a scalar, a C-by-1 or a C-by-T matrix" + (
            ", at least " + literal("umin") if accepts == ["upper"] else "")
    if kind == "functions":
        return "a vector of 4 function names"
    return None


def check_kind(kind, accepts):
    if kind == "steps":
        return "a vector of integers in 0..T-1, or " + literal("[]")
    if kind == "state bound":
        return "a scalar, an N-by-1 vector or an N-by-(T+1) matrix"
    if kind == "state vector":
        positive = " positive" if "positive" in accepts else ""
        return f"a scalar or a vector of {accepts[0]}{positive} finite numbers"
    return None


def solve_text(option, accepted):
    used = option["methods"].split()
    methods = "both methods" if used == ["al", "ipm"] else literal(f'"{used[0]}"') + " only"
    return (f"{accepted}, default {literal(option['default'])}; "
            f"{methods}: {doc(option['doc'])}.")


def check_text(option, accepted):
    return f"{accepted}, default {literal(option['default'])}: {doc(option['doc'])}."


# Each page: the table's file and function, its columns, its own kinds and
# the words of an entry.
PAGES = [
    {"table": MACROS / "mvt_solve_options.sci", "function": "mvt_solve_option_table",
     "page": ROOT / "help" / "en_US" / "02_mvt_solve_sc.xml",
     "columns": ["name", "methods", "kind", "accepts", "default", "setting", "doc"],
     "kind": solve_kind, "text": solve_text},
    {"table": MACROS / "mvt_check_options.sci", "function": "mvt_check_option_table",
     "page": ROOT / "help" / "en_US" / "03_mvt_check_sc.xml",
     "columns": ["name", "kind", "accepts", "default", "doc"],
     "kind": check_kind, "text": check_text},
]


def begin(page):
    return (f"<!-- The option list, written from the table of "
            f"{page['table'].relative_to(ROOT).as_posix()} "
            "by tools/option-table.py: edit the table and run it. -->")


def option_list(page, indent):
    table = page["table"].relative_to(ROOT)
    ranges = {row[0]: row[1] for row in matrix(RANGES, "mvt_option_ranges")}
    lines = [indent + "<variablelist>"]
    for row in matrix(page["table"], page["function"]):
        if len(row) != len(page["columns"]):
            sys.exit(f"{table}: a row of {len(row)} columns: {row}")
        option = dict(zip(page["columns"], row))
        kind, accepts = option["kind"], option["accepts"].split()
        accepted = shared_kind(kind, accepts, ranges) or page["kind"](kind, accepts)
        if accepted is None:
            sys.exit(f"{table}: option {option['name']}: unknown kind {kind!r}")
        lines += [indent + "    <varlistentry>",
                  indent + f"        <term>{option['name']}</term>",
                  indent + f"        <listitem><para>{page['text'](option, accepted)}</para></listitem>",
                  indent + "    </varlistentry>"]
    return lines + [indent + "</variablelist>"]


def render(page):
    text = page["page"].read_text()
    if begin(page) + "\n" not in text or END not in text.split(begin(page), 1)[1]:
        sys.exit(f"{page['page'].relative_to(ROOT)}: no option list between its two markers")
    head, rest = text.split(begin(page) + "\n", 1)
    _, tail = rest.split(END, 1)
    indent = head[head.rindex("\n") + 1:]
    return head + begin(page) + "\n" + "\n".join(option_list(page, indent)) + "\n" + indent + END + tail


def main():
    check = sys.argv[1:] == ["--check"]
    status = 0
    for page in PAGES:
        text = render(page)
        if not check:
            page["page"].write_text(text)
        elif page["page"].read_text() != text:
            print(f"{page['page'].relative_to(ROOT)}: the option list is not that of the table: "
                  "run python3 tools/option-table.py")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
