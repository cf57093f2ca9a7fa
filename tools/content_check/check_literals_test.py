#!/usr/bin/python3
"""The literal check on small source trees: what it must flag, what it must leave alone.

usage: check_literals_test.py
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_literals  # noqa: E402

TABLE = '"hint" = "%s";\n"yes" = "%s";\n'

# (what, source of play/x.cpp, number of problems expected)
CASES = [
    ("Japanese label text (prose, and shown as written)",
     'auto l = Utility::createCustomLabel("キーワード", 20, 0, c);', 2),
    ("English button title", 'auto b = engine::Button::createWithTitle("Close", kFont, 50, c);', 1),
    ("constant handed to a label",
     'const char* const kPrompt = "Type here";\nvoid f() { box->setPlaceHolder(kPrompt); }', 1),
    ("literal in a host dialog's answer",
     'NativeManager::confirmMessage(Localize::getString("hint"), Localize::getString("yes"), "No");', 1),
    ("literal given to the file's own label maker",
     'std::shared_ptr<Label> entry(const std::string& text, float size) {\n'
     '    return Utility::createCustomLabel(text, size, 0, c);\n}\n'
     'void f() { add(entry("Terms", 24)); add(entry(Localize::getString("hint"), 24)); }', 1),
    ("table lookups", 'auto l = Utility::createCustomLabel(Localize::getString("hint"), 20, 0, c);', 0),
    ("key missing from the tables", 'auto l = Utility::createCustomLabel(Localize::getString("hnit"), 20, 0, c);', 2),
    ("analytics name", 'NativeManager::sendScreen("トップ");', 0),
    ("Japanese analytics-like name not listed", 'NativeManager::sendScreen("新しい画面");', 1),
    ("Japanese in comments only", '// キーワードが違います。\n/* 「答え」 */ int x = 1;', 0),
    ("store write and empty placeholder",
     'store().setString(kKey, "arr_time");\nbox->setPlaceHolder("");\nlabel->setString(text);', 0),
    ("log line", 'engine::log("parse error!!");', 0),
    ("literal with a quote and a comment marker inside",
     'auto s = "a \\" // b";\nauto l = Utility::createCustomLabel("Tap \\"OK\\"", 20, 0, c);', 1),
]


def run_case(source):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write("set(GAME_FLOORS play)\n")
        os.makedirs(os.path.join(root, "play"))
        os.makedirs(os.path.join(root, "resources", "localizable"))
        for name, values in (("Localizable.strings", ("ヒント", "はい")), ("Localizable_en.strings", ("Hint", "Yes"))):
            with open(os.path.join(root, "resources", "localizable", name), "w", encoding="utf-8") as f:
                f.write(TABLE % values)
        with open(os.path.join(root, "play", "x.cpp"), "w", encoding="utf-8") as f:
            f.write(source + "\n")
        return check_literals.check(root)


def main():
    failures = 0
    for what, source, expected in CASES:
        problems = run_case(source)
        if len(problems) != expected:
            failures += 1
            print(f"FAIL {what}: expected {expected} problem(s), got {problems}")
    print("literal check tests:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
