#!/usr/bin/python3
"""Checks that every text the player reads comes from the string tables, in both languages.

In the game's code (the folders of the ladder CMakeLists.txt names in GAME_FLOORS) it fails on:
  - a string literal holding a character outside ASCII: the game's own words are prose, and
    prose belongs in the tables. Analytics screen names leave the process as they are and are
    never shown; they are listed in ANALYTICS_NAMES.
  - a string literal, or a constant of the same file set to one, handed as text to a label, a
    button title, an edit box or a host dialog (TEXT_CALLS), or to a function of the same file
    that hands that parameter on to one; the empty text is allowed.
  - a key looked up with Localize::getString that is missing from a string table.
Comments are not code and are skipped; log lines are ASCII and reach no text call.

Standard library only. Usage: check_literals.py <repository root>
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_content import STRING_TABLES, Checker  # noqa: E402

# Screen names sent to analytics (NativeManager::sendScreen), each as written in the code.
ANALYTICS_NAMES = {"トップ", "ボーナスヒント", "ステージ", "答えを見る", "動画で答え", "不正解", "正解",
                   "ステージ選択", "質問選択"}

# Calls whose arguments at these places are drawn or shown to the player. A label's setString
# takes one argument; the settings store's setString(key, value) is no text call.
TEXT_CALLS = {
    "createCustomLabel": [0], "createWithTTF": [0], "createWithTitle": [0], "setTitleText": [0],
    "setText": [0], "setPlaceHolder": [0], "shareTwitter": [0], "confirmMessage": [0, 1, 2],
}
ONE_ARGUMENT_TEXT_CALLS = {"setString"}
SOURCE_SUFFIXES = (".cpp", ".h")


def game_folders(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"set\(GAME_FLOORS([^)]*)\)", f.read())
    return found.group(1).split() if found else []


def scan(text):
    """The code with comments dropped and every string literal replaced by "@N", and the list
    of literal values (escapes left as written, adjacent literals kept apart)."""
    code, literals, i, n = [], [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            code.append(" ")
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_end = text.find("(", i + 2)
            delimiter = text[i + 2:open_end]
            close = text.find(")" + delimiter + '"', open_end)
            close = n if close < 0 else close
            literals.append(text[open_end + 1:close])
            code.append(f'"@{len(literals) - 1}"')
            i = close + len(delimiter) + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            if c == '"':
                literals.append(text[i + 1:j])
                code.append(f'"@{len(literals) - 1}"')
            else:
                code.append("' '")
            i = j + 1
        else:
            code.append(c)
            i += 1
    return "".join(code), literals


def call_arguments(code, start):
    """The top-level arguments of the call whose '(' is at start."""
    depth, pieces, current = 0, [], []
    for ch in code[start:]:
        if ch in "([{":
            depth += 1
            if depth == 1:
                continue
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                pieces.append("".join(current).strip())
                return pieces
        elif ch == "," and depth == 1:
            pieces.append("".join(current).strip())
            current = []
            continue
        current.append(ch)
    return pieces


LITERAL = re.compile(r'^(?:std::string\s*\(\s*)?((?:"@\d+"\s*)+)\)?$')
CONSTANT = re.compile(r'\b(k\w+|[a-z]\w*)\s*(?:\[\s*\])?\s*=\s*((?:"@\d+"\s*)+);')


def literal_text(argument, literals, constants):
    """The literal text an argument stands for, or None when it is not a literal."""
    found = LITERAL.match(argument)
    if found:
        return "".join(literals[int(m)] for m in re.findall(r"@(\d+)", found.group(1)))
    return constants.get(argument)


def text_calls(code, calls):
    """Each call of code that shows text: (match, its arguments, the places that are text)."""
    for m in re.finditer(r"\b(" + "|".join([*calls, *ONE_ARGUMENT_TEXT_CALLS]) + r")\s*\(", code):
        arguments = call_arguments(code, m.end() - 1)
        places = calls.get(m.group(1), [0] if len(arguments) == 1 else [])
        yield m, arguments, [p for p in places if p < len(arguments)]


FUNCTION = re.compile(r"\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?\{")


def text_helpers(code):
    """The file's own functions that hand a parameter on as shown text, such as a label maker
    taking the text first: {name: [places of those parameters]}."""
    helpers = {}
    for m in FUNCTION.finditer(code):
        names = [re.findall(r"(\w+)\s*(?:=[^,]*)?$", p.strip()) for p in m.group(2).split(",")]
        names = [n[0] if n else "" for n in names]
        depth, end = 0, len(code)
        for i in range(m.end() - 1, len(code)):
            depth += {"{": 1, "}": -1}.get(code[i], 0)
            if depth == 0:
                end = i
                break
        body = code[m.end():end]
        shown = {arguments[p] for _, arguments, places in text_calls(body, TEXT_CALLS) for p in places}
        places = [i for i, name in enumerate(names) if name and name in shown]
        if places and m.group(1) not in TEXT_CALLS:
            helpers[m.group(1)] = places
    return helpers


def check_file(path, shown_as, keys):
    with open(path, encoding="utf-8") as f:
        code, literals = scan(f.read())
    problems = []

    def line_of(pos):
        return code.count("\n", 0, pos) + 1

    for m in re.finditer(r'"@(\d+)"', code):
        value = literals[int(m.group(1))]
        if any(ord(ch) > 127 for ch in value) and value not in ANALYTICS_NAMES:
            problems.append(f"{shown_as}:{line_of(m.start())}: \"{value}\" is player-visible prose; "
                            f"give it a string table key (or list it as an analytics name)")
    constants = {m.group(1): "".join(literals[int(k)] for k in re.findall(r"@(\d+)", m.group(2)))
                 for m in CONSTANT.finditer(code)}
    calls = dict(TEXT_CALLS, **text_helpers(code))
    for m, arguments, places in text_calls(code, calls):
        for place in places:
            text = literal_text(arguments[place], literals, constants)
            if text:
                problems.append(f"{shown_as}:{line_of(m.start())}: {m.group(1)} shows \"{text}\" as written; "
                                f"look it up with Localize::getString")
    for m in re.finditer(r'Localize::getString\s*\(\s*"@(\d+)"\s*\)', code):
        key = literals[int(m.group(1))]
        for table, table_keys in keys.items():
            if key not in table_keys:
                problems.append(f"{shown_as}:{line_of(m.start())}: key \"{key}\" is not in {table}")
    return problems


def table_keys(root):
    keys = {}
    for name in STRING_TABLES.values():
        path = os.path.join(root, "resources", "localizable", name)
        try:
            with open(path, encoding="utf-8") as f:
                keys[name] = set(Checker.parse_strings(f.read())[0])
        except OSError:
            keys[name] = set()
    return keys


def check(root):
    keys = table_keys(root)
    problems = []
    for folder in game_folders(root):
        for base, _, files in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(base, name)
                    problems += check_file(path, os.path.relpath(path, root), keys)
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    root = os.path.abspath(sys.argv[1])
    if not game_folders(root):
        print(f"FAIL no GAME_FLOORS in {os.path.join(root, 'CMakeLists.txt')}")
        return 1
    problems = check(root)
    for line in problems:
        print(f"FAIL {line}")
    if problems:
        print(f"literal check failed: {len(problems)} problem(s)")
        return 1
    print(f"literal check passed: the game's texts come from the string tables ({', '.join(game_folders(root))})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
