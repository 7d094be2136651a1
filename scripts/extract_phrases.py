#!/usr/bin/env python3
"""Lists the English phrases of Tallyra's user interface and checks language files for them.

Usage (the plain python3 of the system, no other packages):
  scripts/extract_phrases.py                 print every phrase, one a line
  scripts/extract_phrases.py --where         ... each with where it is used ("&": with an
                                             access key; "plain": shown as it is)
  scripts/extract_phrases.py --template      ... as the lines of a new language file (with
                                             empty translations, which the check rejects)
  scripts/extract_phrases.py FILE.csv|DIR... check language files (a folder: its *.csv); exit
                                             status 1, with the list, when a phrase is
                                             missing or an entry is wrong
  --src DIR        the sources to read (default: src/ beside this script's folder)
  --accelerators   also list the access keys that each source file's texts get

A phrase is an English text that reaches the dictionary: what the code passes to Translate
(and to the number formatting's hook for the duration words), message texts given to the
reporting functions (everything that ends in DoForm: Error, Warning, Information,
Confirmation, ErrorRetry, IOErrorMessage ...) with their "%1" placeholders, the captions of
the message buttons, the parameter descriptions of the command-line help, and the texts the
form translation finds on windows: captions of buttons, check boxes, labels, tabs, menu items,
combo box items and grid columns, tool tips and window titles. A literal counts when it
flows into one of those calls: directly, through a parameter of a function or lambda that
passes it on as the whole text, through a variable or constant, through a table of texts or
of structs whose member is passed on, through the return value of a function whose result is
the whole message, or through a reference parameter that a called function fills. Access
keys are removed; texts are split at line breaks and tabs and trimmed of blanks and of
dashes, bars and brackets around them, since the dictionary matches whole word groups.

Not phrases: texts without an ASCII letter; a number with a unit symbol ("512 B"); the arrow
names Up/Down/Left/Right of arrow buttons; the main window's title (the program's name);
message texts that start with ErrorCodeToStr (the dialog leaves system error texts alone);
group box titles (the form translation keeps them); anything under src/cli (the headless
scanner has no dictionary).

A language file is read as the program reads it (columns separated by tab, "," or ";",
double quotes, "#" lines skipped, UTF-8). A check fails on: a phrase without an entry; an
English text given twice, with an access key (it would never match) or without translation;
placeholders that differ; more than one access key, or one in a text that is shown as it is;
and on every phrase that the program's replacement (one pass over the text, the longest
phrase at each place, translations never searched again) would not turn into exactly its own
translation, such as a phrase of a single character, which the program never changes. Entries
for texts that are no phrase and translations that lost the access key only warn.

Limits: a text put together at run time is known only by its literal pieces; a flow the
rules above do not follow (a class member, an exception's text shown later, a parser message)
is not found; texts that the code sets only after the form translation are listed even though
the dictionary then never sees them.
"""

import argparse
import os
import re
import sys

# --- Reading C++ ---------------------------------------------------------------------------

TOKEN = re.compile(
    r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<pre>^[ \t]*\#(?:[^\n]*\\\n)*[^\n]*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?P<rawbody>.*?)\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
  | (?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)+')
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<op>::|->|<<|\+=|==|!=|<=|>=|&&|\|\||.)
    """,
    re.S | re.M | re.X,
)

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif n in "uU":
            size = 4 if n == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + size], 16)))
            i += 2 + size
        else:
            out.append(ESCAPES.get(n, n))
            i += 2
    return "".join(out)


class Token:
    __slots__ = ("kind", "text", "value", "line")

    def __init__(self, kind, text, value, line):
        self.kind, self.text, self.value, self.line = kind, text, value, line


def tokenize(source):
    tokens, line = [], 1
    for m in TOKEN.finditer(source):
        kind = m.lastgroup if m.lastgroup not in ("delim", "rawbody") else "raw"
        text = m.group(0)
        if kind == "raw":
            tokens.append(Token("str", text, m.group("rawbody"), line))
        elif kind == "str":
            body = text[text.index('"') + 1:-1]
            # Adjacent literals are one literal.
            if tokens and tokens[-1].kind == "str":
                tokens[-1].value += unescape(body)
            else:
                tokens.append(Token("str", text, unescape(body), line))
        elif kind in ("id", "num", "op", "chr"):
            tokens.append(Token(kind, text, text, line))
        line += text.count("\n")
    return tokens


class Unit:
    """One source file: its tokens, bracket pairs and the functions and lambdas it defines."""

    def __init__(self, path, relpath):
        with open(path, encoding="utf-8") as f:
            self.tokens = tokenize(f.read())
        self.path = relpath
        self.match = {}
        stack = []
        for i, t in enumerate(self.tokens):
            if t.kind == "op" and t.text in "([{":
                stack.append(i)
            elif t.kind == "op" and t.text in ")]}" and stack:
                j = stack.pop()
                self.match[j] = i
                self.match[i] = j
        self.functions = []  # (name, parameter names, body start, body end, is lambda)
        self.find_functions()

    def text(self, i):
        return self.tokens[i].text if 0 <= i < len(self.tokens) else ""

    def args(self, open_paren):
        """The top-level argument ranges [start, end) of the call whose "(" is at open_paren."""
        close = self.match.get(open_paren)
        if close is None:
            return []
        result, start, i = [], open_paren + 1, open_paren + 1
        while i < close:
            t = self.tokens[i]
            if t.kind == "op" and t.text in "([{":
                i = self.match.get(i, i) + 1
                continue
            if t.kind == "op" and t.text == ",":
                result.append((start, i))
                start = i + 1
            i += 1
        if close > start:
            result.append((start, close))
        return result

    def find_functions(self):
        toks = self.tokens
        for i, t in enumerate(toks):
            if t.text != "(" or i not in self.match:
                continue
            close = self.match[i]
            # A lambda: NAME = [captures](parameters) ... {
            is_lambda = self.text(i - 1) == "]" and (i - 1) in self.match
            if is_lambda:
                start = self.match[i - 1]
                if self.text(start - 1) != "=" or toks[start - 2].kind != "id":
                    continue
                name = toks[start - 2].text
            elif toks[i - 1].kind == "id" and toks[i - 1].text not in KEYWORDS:
                name = toks[i - 1].text
            else:
                continue
            j = close + 1
            while j < len(toks) and toks[j].text not in ("{", ";", "=", ")", ","):
                if toks[j].text == "(" and j in self.match:  # noexcept(...) and the like
                    j = self.match[j]
                j += 1
            if j >= len(toks) or toks[j].text != "{" or j not in self.match:
                continue
            if not is_lambda and self.text(i - 2) in ("=", "return", "(", ",", ":", "{", ";", "}"):
                continue  # a call, or a member initialised before a body
            params = []
            for a, b in self.args(i):
                names = [k for k in range(a, b) if toks[k].kind == "id"]
                eq = [k for k in range(a, b) if toks[k].text == "="]
                if eq:
                    names = [k for k in names if k < eq[0]]
                params.append(toks[names[-1]].text if len(names) >= 2 else None)
            self.functions.append((name, params, j, self.match[j], is_lambda))

    def enclosing_function(self, index):
        best = None
        for f in self.functions:
            if f[2] < index < f[3] and (best is None or f[2] > best[2]):
                best = f
        return best


# --- Where texts reach the dictionary ------------------------------------------------------

# How a text is shown, which decides whether an access key ("&") may stand in its translation.
MESSAGE = "message"    # a message text: shown as it is
PLAIN = "plain"        # a label, tool tip, title or formatted word: shown as it is
CONTROL = "control"    # a button, check box, menu item, tab, grid column or skinned label
CAPTIONS = "captions"  # the button captions of a message
SHOWN_AS_IS = (MESSAGE, PLAIN)

ALL, LAST, COLUMNS = "all", "last", "columns"

# The calls where a text enters the dictionary or a window that the form translation reads:
# name -> [(argument, how it is shown)]; None: as the call around Translate shows it.
BASE_SINKS = {
    "Translate": [(ALL, None)],
    "TranslateWords": [(ALL, PLAIN)],  # the number formatting's hook: the duration words
    "DoForm": [(0, MESSAGE), (4, CAPTIONS)],  # where every report enters the dialog
    "RegisterParam": [(1, MESSAGE)],  # the descriptions make up the parameter help message
    "setText": [(0, CONTROL)],
    "setToolTip": [(0, PLAIN)],
    "setWindowTitle": [(0, PLAIN)],
    "SetCaption": [(LAST, CONTROL)],  # a skinned label; without a receiver the window title
    "setTabText": [(1, CONTROL)],
    "addTab": [(LAST, CONTROL)],
    "insertTab": [(LAST, CONTROL)],
    "addMenu": [(LAST, CONTROL)],
    "addAction": [(0, CONTROL)],
    "addItem": [(0, CONTROL)],
    "addItems": [(0, CONTROL)],
    "AddColumn": [(0, CONTROL)],
    "AddColumns": [(COLUMNS, CONTROL)],
    "QLabel": [(0, PLAIN)],  # a label without a buddy shows an "&"
    "QGroupBox": [(0, PLAIN)],
    "setTitle": [(0, PLAIN)],
    "QCheckBox": [(0, CONTROL)],
    "QRadioButton": [(0, CONTROL)],
    "QPushButton": [(0, CONTROL)],
    "QAction": [(0, CONTROL)],
}
# Which calls inside a text are followed to the texts their function returns: for messages
# and Translate a call that is the whole text, for button captions every call.
FOLLOW = {MESSAGE: "whole", None: "whole", CAPTIONS: "any"}
# A message text starting with this call is a system error text, which the dialog leaves.
UNTRANSLATED_START = ("ErrorCodeToStr",)
# Calls that only change the type of a text.
WRAPPERS = {"QStringLiteral", "QLatin1String", "QString", "fromLatin1", "fromUtf8", "tr",
            "QStringList"}
# Captions that name a glyph: a skinned button draws an arrow for them.
ARROW_CAPTIONS = {"Up", "Down", "Left", "Right"}
UNIT = re.compile(r"^[\d\s.,]*(B|kB|KB|MB|GB|TB|PB|EB|KiB|MiB|GiB|TiB|PiB|EiB)$")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype",
            "static_assert", "new", "delete", "throw", "case", "do", "else", "noexcept",
            "co_return", "co_await", "co_yield"}


class Occurrence:
    def __init__(self, path, line, kind, accel):
        self.path, self.line, self.kind, self.accel = path, line, kind, accel


class Extractor:
    def __init__(self, src):
        self.units = []
        for root, dirs, files in os.walk(src):
            dirs.sort()
            if os.path.relpath(root, src).split(os.sep)[0] == "cli":
                continue
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(root, name)
                    self.units.append(Unit(path, os.path.relpath(path, os.path.dirname(src))))
        self.sinks = {name: list(v) for name, v in BASE_SINKS.items()}
        self.local_sinks = {}  # (unit path, lambda name) -> [(argument, kind)]
        self.functions = {}    # name -> [(unit, function)] of the named functions
        for unit in self.units:
            for f in unit.functions:
                if not f[4]:
                    self.functions.setdefault(f[0], []).append((unit, f))
            toks = unit.tokens
            unit.main_window = any(
                t.text == "setObjectName" and "fMain" in (x.value for x in toks[i:i + 6] if x.kind == "str")
                for i, t in enumerate(toks))
        self.derive_sinks()
        self.phrases = {}  # phrase -> [Occurrence]
        self.cache = {}    # the texts of a variable: (path, name, function, follow) -> texts

    def calls(self, unit):
        """The sink calls of a unit: (name, index of its "(", [((start, end), kind)])."""
        toks = unit.tokens
        for i, t in enumerate(toks):
            if t.kind != "id" or unit.text(i + 1) != "(":
                continue
            sinks = self.local_sinks.get((unit.path, t.text)) or self.sinks.get(t.text)
            if not sinks:
                continue
            before = toks[i - 1]
            if before.kind == "id" and before.text not in KEYWORDS:
                continue  # a declaration or definition
            if before.text in ("*", "&") and toks[i - 2].kind == "id":
                continue
            receiver = unit.text(i - 2) if before.text in (".", "->") else None
            if t.text == "setText" and receiver and re.search(r"Edit|Memo", receiver):
                continue  # edits and memos keep their texts
            own_title = t.text in ("SetCaption", "setWindowTitle") and \
                (receiver is None or before.text == "::")
            if own_title and unit.main_window:
                continue  # the main window keeps its title, the program's name
            args = unit.args(i + 1)
            targets = []
            for which, kind in sinks:
                if own_title:
                    kind = PLAIN
                if which == ALL:
                    targets += [(a, kind) for a in args]
                elif which == LAST and args:
                    targets.append((args[-1], kind))
                elif which == COLUMNS and args and unit.text(args[0][0]) == "{":
                    # {{caption, width, alignment}, ...}: the first member of each column
                    targets += [(unit.args(s)[0], kind) for s, _ in unit.args(args[0][0])
                                if unit.text(s) == "{"]
                elif isinstance(which, int) and which < len(args):
                    targets.append((args[which], kind))
            yield t.text, i + 1, targets

    def derive_sinks(self):
        """A function or lambda that passes a parameter on into a sink is a sink itself."""
        changed = True
        while changed:
            changed = False
            for unit in self.units:
                for name, paren, targets in list(self.calls(unit)):
                    f = unit.enclosing_function(paren)
                    if f is None or f[0] in BASE_SINKS:
                        continue  # Qt's own setter, or our class that mirrors it
                    fname, params, _, _, is_lambda = f
                    table = self.local_sinks.setdefault((unit.path, fname), []) if is_lambda \
                        else self.sinks.setdefault(fname, [])
                    for (a, b), kind in targets:
                        used = self.passed_names(unit, a, b)
                        for index, p in enumerate(params):
                            if p in used and all(w != index for w, _ in table):
                                table.append((index, kind))
                                changed = True

    @staticmethod
    def passed_names(unit, a, b):
        """The name whose value the expression [a, b) starts its text with, if any: a
        parameter that only adds data to a longer text does not make its function a sink."""
        k = a
        while k < b and (unit.tokens[k].text in WRAPPERS or unit.text(k) in ("::", "(")):
            k += 1
        if k < b and unit.tokens[k].kind == "id" and \
                unit.text(k + 1) not in (".", "->", "(", "[", "::"):
            return {unit.tokens[k].text}
        return set()

    # --- What an expression stands for ----------------------------------------------------

    def literals(self, unit, a, b, follow=None, depth=0):
        """The texts (value, line) that the expression tokens [a, b) contribute."""
        toks = unit.tokens
        if a >= b or toks[a].text in UNTRANSLATED_START or depth > 8:
            return []
        found, k = [], a
        while k < b:
            t = toks[k]
            nxt = unit.text(k + 1)
            if t.kind == "str":
                found.append((t.value, unit.path, t.line))
            elif t.kind != "id" or unit.text(k - 1) in (".", "->"):
                pass  # punctuation, a number, a member: nothing of its own
            elif t.text == "EnumNamesSpaced" and nxt == "(":
                # Enumeration value names without their prefix, spaced before capitals.
                end = unit.match.get(k + 1, k + 1)
                for s in range(k + 1, end):
                    if toks[s].kind == "str":
                        name = re.sub(r"^[a-z]+", "", toks[s].value)
                        found.append((re.sub(r"(?<=[a-z])(?=[A-Z])", " ", name), unit.path,
                                      toks[s].line))
                k = end
            elif nxt == "(":
                end = unit.match.get(k + 1, k + 1)
                if t.text in WRAPPERS:
                    found += self.literals(unit, k + 2, end, follow, depth + 1)
                elif t.text == "PluralSuffix":
                    found = [(v + s, path, line) for v, path, line in found for s in ("", "s")]
                elif follow == "any" or (follow == "whole" and k == a and end == b - 1):
                    found += self.returned(t.text, follow, depth + 1)
                k = end
            elif unit.text(k - 1) == "::":
                pass  # a qualified constant such as Qt::AlignCenter
            elif nxt == ".":
                found += self.member_values(unit, k, depth + 1)
                k += 2
            elif nxt == "[":
                found += self.variable_values(unit, t.text, k, follow, depth + 1)
                k = unit.match.get(k + 1, k + 1)
            else:
                found += self.variable_values(unit, t.text, k, follow, depth + 1)
            k += 1
        return found

    def returned(self, name, follow, depth):
        """The texts that the function name (defined under src/) returns."""
        found = []
        for unit, f in self.functions.get(name, []):
            for k in range(f[2], f[3]):
                if unit.tokens[k].text == "return":
                    found += self.literals(unit, k + 1, self.statement_end(unit, k), follow,
                                           depth)
        return found

    @staticmethod
    def statement_end(unit, k):
        while k < len(unit.tokens) and unit.tokens[k].text != ";":
            k = unit.match.get(k, k) + 1 if unit.tokens[k].text in ("(", "[", "{") else k + 1
        return k

    def assignments(self, unit, name, at, parameter=False):
        """What is given to the variable name seen at token at: (start, end, where) ranges of
        its initialisations and assignments ("=", "+=", "<<", braces) in the function around,
        else at file level. Nothing for a parameter (its callers are sinks themselves)
        unless parameter is set."""
        f = unit.enclosing_function(at)
        if f and name in f[1] and not parameter:
            return []
        toks, result = unit.tokens, []
        for scope in ((f[2], f[3]) if f else None, None):
            for k in range(*(scope or (0, len(toks)))):
                if toks[k].text != name or toks[k].kind != "id" or \
                        unit.text(k - 1) in (".", "->"):
                    continue
                if scope is None and unit.enclosing_function(k) is not None:
                    continue  # another function's variable
                j = k + 1
                while unit.text(j) == "[":
                    j = unit.match.get(j, j) + 1
                op = unit.text(j)
                if op in ("=", "<<", "+=") or (op == "{" and toks[k - 1].kind == "id"):
                    start = j if op == "{" else j + 1
                    result.append((start, self.statement_end(unit, start), k))
            if result:
                break
        return result

    def variable_values(self, unit, name, at, follow, depth):
        f = unit.enclosing_function(at)
        key = (unit.path, name, f[2] if f else None, follow)
        if key not in self.cache:
            self.cache[key] = []  # a variable given itself adds nothing
            found = []
            for start, end, _ in self.assignments(unit, name, at):
                found += self.literals(unit, start, end, follow, depth)
            if not found and f and name not in f[1]:
                found = self.out_values(unit, name, f, follow, depth)
            self.cache[key] = found
        return self.cache[key]

    def out_values(self, unit, name, f, follow, depth):
        """The texts that calls in the function f write into its local variable name, which
        they receive as an argument (a reference parameter such as ErrorText)."""
        found = []
        if depth > 8:
            return found
        toks = unit.tokens
        for k in range(f[2], f[3]):
            if toks[k].text != name or unit.text(k - 1) not in ("(", ",") or \
                    unit.text(k + 1) not in (")", ","):
                continue
            paren = k - 1
            while paren > f[2] and not (toks[paren].text == "(" and
                                        unit.match.get(paren, -1) > k):
                paren -= 1
            if toks[paren - 1].kind != "id":
                continue
            index = [a for a, _ in unit.args(paren)].index(k) \
                if k in [a for a, _ in unit.args(paren)] else None
            for callee_unit, g in self.functions.get(toks[paren - 1].text, []):
                if index is None or index >= len(g[1]) or g[1][index] is None:
                    continue
                param = g[1][index]
                for start, end, _ in self.assignments(callee_unit, param, g[2] + 1, True):
                    found += self.literals(callee_unit, start, end, follow, depth + 1)
                found += self.out_values(callee_unit, param, g, follow, depth + 1)
        return found

    def member_values(self, unit, at, depth):
        """The texts of X.Member where X runs over an array of structs: for (... X : ARRAY)."""
        toks = unit.tokens
        var, member = toks[at].text, unit.text(at + 2)
        f = unit.enclosing_function(at)
        array = None
        for k in range(at, f[2] if f else 0, -1):
            if toks[k].text == "for" and unit.text(k + 1) == "(":
                end = unit.match.get(k + 1, k + 1)
                texts = [toks[x].text for x in range(k + 2, end)]
                body_end = unit.match.get(end + 1, end) if unit.text(end + 1) == "{" else end
                if ":" in texts and var in texts[:texts.index(":")] and body_end > at and \
                        texts.index(":") + 1 < len(texts):
                    array = texts[texts.index(":") + 1]
                    break
        found = []
        for start, _, k in self.assignments(unit, array, at) if array else []:
            index = self.member_index(unit, k, member)
            if index is None or unit.text(start) != "{":
                continue
            for s, _ in unit.args(start):
                items = unit.args(s) if unit.text(s) == "{" else []
                if index < len(items):
                    found += self.literals(unit, items[index][0], items[index][1], None, depth)
        return found

    @staticmethod
    def member_index(unit, array_at, member):
        """The position of member in the struct of the array declared at array_at."""
        toks = unit.tokens
        k = array_at - 1
        while k > 0 and toks[k].text in ("const", "static", "constexpr"):
            k -= 1
        body = None
        if toks[k].text == "}" and k in unit.match:  # struct { ... } array[]
            body = (unit.match[k], k)
        else:  # TypeName array[], after struct TypeName { ... }
            for s in range(array_at, 0, -1):
                if toks[s].text == "struct" and unit.text(s + 1) == toks[k].text and \
                        unit.text(s + 2) == "{":
                    body = (s + 2, unit.match.get(s + 2, s + 2))
                    break
        if body is None:
            return None
        names, last = [], None
        for s in range(body[0] + 1, body[1]):
            if toks[s].kind == "id":
                last = toks[s].text
            elif toks[s].text == ";":
                names.append(last)
        return names.index(member) if member in names else None

    # --- The phrases ------------------------------------------------------------------------

    def run(self):
        for unit in self.units:
            for name, paren, targets in self.calls(unit):
                for (a, b), kind in targets:
                    follow = FOLLOW.get(kind)
                    if kind is None:
                        kind = self.outer_kind(unit, paren)
                    for value, path, line in self.literals(unit, a, b, follow):
                        if name == "setText" and value in ARROW_CAPTIONS:
                            continue
                        self.add(value, path, line, kind)
        return self.phrases

    def outer_kind(self, unit, paren):
        """How the result of the Translate call at paren is shown: by the call around it."""
        if unit.text(paren - 2) == "(" and unit.text(paren - 3) == "StripAccessKeys":
            return CONTROL  # the access key of the translation is dropped before it is shown
        best = None
        for name, _, targets in self.calls(unit):
            for (a, b), kind in targets:
                if name != "Translate" and a <= paren < b and (best is None or a > best[0]):
                    best = (a, kind)
        return best[1] if best and best[1] else PLAIN

    def add(self, value, path, line, kind):
        for piece in re.split(r"[\n\r\t]", value):
            accel = bool(re.search(r"&[^&]", piece.replace("&&", "")))
            text = re.sub(r"&(&?)", r"\1", piece)
            text = text.lstrip(" -|[]*.,;:").rstrip(" -|[]*,;")
            if not re.search(r"[A-Za-z]", text) or UNIT.match(text):
                continue
            self.phrases.setdefault(text, []).append(Occurrence(path, line, kind, accel))


# --- Language files --------------------------------------------------------------------------

def read_language_file(path):
    """The entries of a language file as the program reads them: [(English, other, line)]."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    text = data.decode("utf-8", errors="replace")
    entries = []
    for number, line in enumerate(text.split("\n"), 1):
        line = line.replace("\r", "")
        if not line or line.startswith("#"):
            continue
        fields, field, quoted, i = [], [], False, 0
        while i < len(line):
            c = line[i]
            if quoted:
                if c != '"':
                    field.append(c)
                elif i + 1 < len(line) and line[i + 1] == '"':
                    field.append('"')
                    i += 1
                else:
                    quoted = False
            elif c == '"':
                quoted = True
            elif c in "\t,;":
                fields.append("".join(field))
                field = []
            else:
                field.append(c)
            i += 1
        fields.append("".join(field))
        fields += ["", ""]
        entries.append((fields[0], fields[1], number))
    return entries


def ascii_upper(s):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in s)


def delimits(s, index, before):
    c = s[index] if 0 <= index < len(s) else "\0"
    return not (c.isascii() and (c.isalpha() or c == "_")) and ord(c) < 128 and \
        not (before and c == "/")


def remove_accelerators(s):
    return re.sub(r"&(&?)", r"\1", s)


class Dictionary:
    """The program's phrase replacement over the entries of one language file."""

    def __init__(self, entries):
        entries = [(ascii_upper(en), other) for en, other, _ in entries]
        # Of a phrase given twice the longer translation wins, of equally long ones the later
        # line; the check reports such a file anyway.
        order = reversed(sorted(range(len(entries)), key=lambda i: len(entries[i][1])))
        self.phrases = {}
        for index in order:
            en, other = entries[index]
            if en and other:
                self.phrases.setdefault(en, other)
        self.lengths = sorted({len(en) for en in self.phrases}, reverse=True)

    def translate(self, line):
        """One pass from left to right: at each place where a phrase may begin, the longest
        phrase standing there as a whole word group is replaced; a translation is never
        searched again."""
        line = remove_accelerators(line)
        if len(line) < 2:
            return line
        upper = ascii_upper(line)
        out, at = [], 0
        while at < len(line):
            other = self.phrase_at(line, upper, at)
            if other is None:
                out.append(line[at])
                at += 1
                continue
            en_length, other = other
            if at == 0 and other[0] != line[0] and not ("a" <= line[0] <= "z"):
                other = other[0].upper() + other[1:]
            out.append(other)
            at += en_length
        return "".join(out)

    def phrase_at(self, line, upper, at):
        if not delimits(line, at - 1, True):
            return None
        for length in self.lengths:
            other = self.phrases.get(upper[at:at + length])
            if other is not None and delimits(line, at + length, False):
                return length, other
        return None


def placeholders(s):
    return sorted(re.findall(r"%\d", s))


def access_key(s):
    m = re.search(r"&([^&])", s.replace("&&", ""))
    return m.group(1).lower() if m else None


def check_file(path, phrases, show_keys):
    entries = read_language_file(path)
    problems, warnings = [], []
    known = {ascii_upper(p): p for p in phrases}
    seen = {}
    by_phrase = {}
    for en, other, line in entries:
        key = ascii_upper(en)
        if key in seen:
            problems.append(f"line {line}: {en!r} is already given on line {seen[key]}")
            continue
        seen[key] = line
        if "&" in en.replace("&&", ""):
            problems.append(f"line {line}: {en!r} never matches: the program removes the "
                            "access keys of a text before it looks the text up")
        if not other:
            problems.append(f"line {line}: {en!r} has no translation")
        elif placeholders(en) != placeholders(other):
            problems.append(f"line {line}: {en!r} and {other!r} have different placeholders")
        if len(re.findall(r"&[^&]", other.replace("&&", ""))) > 1:
            problems.append(f"line {line}: {other!r} has more than one access key")
        if key in known:
            by_phrase[known[key]] = (other, line)
        else:
            warnings.append(f"line {line}: {en!r} is no phrase of the program")
    missing = [p for p in phrases if p not in by_phrase]
    dictionary = Dictionary(entries)
    for phrase, (other, line) in sorted(by_phrase.items(), key=lambda x: x[1][1]):
        occurrences = phrases[phrase]
        if access_key(other) and any(o.kind in SHOWN_AS_IS for o in occurrences):
            o = next(o for o in occurrences if o.kind in SHOWN_AS_IS)
            problems.append(f"line {line}: {other!r} has an access key, but {o.path}:{o.line} "
                            "shows the text as it is")
        if other and not access_key(other) and any(o.accel for o in occurrences):
            warnings.append(f"line {line}: {other!r} has no access key, the English has one")
        if not other:
            continue
        # The phrase's own entry replaces it as a whole; at the start of the text the first
        # letter follows the English one.
        expected = other
        if other[0] != phrase[0] and not ("a" <= phrase[0] <= "z"):
            expected = other[0].upper() + other[1:]
        result = dictionary.translate(phrase)
        if result != expected:
            problems.append(f"line {line}: {phrase!r} would become {result!r}, "
                            f"not {expected!r}")
    name = os.path.basename(path)
    for w in warnings:
        print(f"{name}: warning: {w}")
    if missing:
        print(f"{name}: {len(missing)} phrase{'s' if len(missing) != 1 else ''} missing:")
        for p in missing:
            print(f"  {p}")
    for p in problems:
        print(f"{name}: {p}")
    if show_keys:
        print_access_keys(name, phrases, by_phrase)
    return not missing and not problems


def print_access_keys(name, phrases, by_phrase):
    """The access keys per source file, where the same key twice may need a look."""
    files = {}
    for phrase, occurrences in phrases.items():
        for o in occurrences:
            if o.kind in (CONTROL, CAPTIONS) and phrase in by_phrase:
                key = access_key(by_phrase[phrase][0])
                if key:
                    files.setdefault(o.path, {}).setdefault(key, set()).add(by_phrase[phrase][0])
    for path in sorted(files):
        keys = files[path]
        print(f"{name}: access keys of {path}:")
        for key in sorted(keys):
            mark = "  <- same key" if len(keys[key]) > 1 else ""
            print(f"  {key}: {', '.join(sorted(keys[key]))}{mark}")


def csv_field(s):
    return '"' + s.replace('"', '""') + '"'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="*", help="language files or folders to check")
    parser.add_argument("--src", default=os.path.join(os.path.dirname(here), "src"))
    parser.add_argument("--where", action="store_true")
    parser.add_argument("--template", action="store_true")
    parser.add_argument("--accelerators", action="store_true")
    args = parser.parse_args()

    phrases = Extractor(os.path.abspath(args.src)).run()
    if not phrases:
        print(f"no phrases found under {args.src}")
        return 1
    ordered = sorted(phrases, key=lambda p: (p.lower(), p))
    if not args.files:
        for p in ordered:
            if args.template:
                print(f"{csv_field(p)},\"\"")
            elif args.where:
                places = sorted({f"{o.path}:{o.line}" + (" &" if o.accel else "") +
                                 (" plain" if o.kind in SHOWN_AS_IS else "") for o in phrases[p]})
                print(f"{p}\t{'  '.join(places)}")
            else:
                print(p)
        return 0

    files = []
    for f in args.files:
        if os.path.isdir(f):
            files += sorted(os.path.join(f, n) for n in os.listdir(f) if n.endswith(".csv"))
        else:
            files.append(f)
    if not files:
        print("no language files given")
        return 1
    ok = True
    for f in files:
        ok = check_file(f, {p: phrases[p] for p in ordered}, args.accelerators) and ok
    if ok:
        print(f"{len(files)} language file{'s' if len(files) != 1 else ''} checked, "
              f"{len(phrases)} phrases each: nothing missing")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
