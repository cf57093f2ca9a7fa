#!/usr/bin/python3
"""The generator never destroys: a description with a mistake leaves every file as it was and
says where the mistake is; a stage made in the studio (in a document, with no description) is
kept with its pictures, and a picture replaced in the studio is not drawn over; a removed
description takes only its own pictures with it; a second run redraws nothing, and a text edit
rewrites only the documents. Each test runs the generator on a copy of the repository's
resources, content and descriptions. Run by `make test`: test_generate.py <enazo-lint>"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
LINT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin", "enazo-lint")
DOCUMENT = "content/enazo/enazo_riddles.json"


def tree_digest(root, folders=("resources", "content")):
    """{relative path: sha256} of every file under the folders."""
    files = {}
    for folder in folders:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                path = os.path.join(base, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return files


class Generator(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.root = self.folder.name
        for folder in ("resources", "content"):
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(self.root, folder))
        shutil.copytree(HERE, os.path.join(self.root, "tools", "assets"),
                        ignore=shutil.ignore_patterns("out", "__pycache__"))

    def generate(self, *args):
        return subprocess.run([sys.executable, os.path.join(self.root, "tools", "assets", "generate.py"), "--no-sound",
                               "--lint", LINT, *args], capture_output=True, text=True, cwd=self.root)

    def settle(self):
        """Brings the copy to where the descriptions are the whole truth: the manifest up to date
        when the drawing code changed since it was committed, and any stage edited in the
        documents (in the studio) drawn from its description again."""
        result = self.generate("--overwrite-edits")
        self.assertEqual(result.returncode, 0, result.stderr)

    def edit(self, relpath, old, new):
        path = os.path.join(self.root, relpath)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def document(self):
        with open(os.path.join(self.root, DOCUMENT), encoding="utf-8") as f:
            return json.load(f)

    def test_a_second_run_redraws_nothing_and_a_text_edit_rewrites_only_the_documents(self):
        self.settle()
        before = tree_digest(self.root)
        result = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(tree_digest(self.root), before)
        self.assertIn("drew 0 pictures", result.stdout)

        self.edit("tools/assets/data/stages/01_living.json", "Which bear dresses", "Which big bear dresses")
        result = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("drew 0 pictures", result.stdout)
        after = tree_digest(self.root)
        self.assertEqual({p for p in after if after[p] != before.get(p)}, {"content/enazo/enazo_riddles_en.json"})

    def test_a_description_with_a_mistake_leaves_every_file_in_place(self):
        living = "tools/assets/data/stages/01_living.json"
        mistakes = [
            # Found by the lint before anything is drawn.
            ('"hint": "テーブルの上を見てみよう。"}', '"hint": "テーブルの上を見てみよう。",}',
             f"{living}:42:29: error: remove the comma after"),
            ('"stageId": 1,', '"stageId": "1",', f"{living}:2:14: error: \"stageId\" must be a whole number"),
            ('"target": "panda"', '"target": "pnda"', 'names "pnda", which is no object of this picture (did you mean "panda"?)'),
            # Found only once the scene is drawn: a later object covers the answer.
            ('{"id": "cat", "kind": "cat", "box": [440, 690, 130, 88], "pose": "sleep"}',
             '{"id": "cat", "kind": "cat", "box": [440, 690, 130, 88], "pose": "sleep"},\n'
             '    {"id": "rug2", "kind": "rug", "box": [220, 610, 150, 70]}',
             f"{living}:40:5: error: section 5 ('さかさ読み'): only"),
        ]
        before = tree_digest(self.root)
        with open(os.path.join(self.root, living), encoding="utf-8") as f:
            original = f.read()
        for old, new, words in mistakes:
            with self.subTest(words=words):
                self.edit(living, old, new)
                result = self.generate()
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(words, result.stderr)
                self.assertIn("nothing was changed", result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertEqual(tree_digest(self.root), before)
                with open(os.path.join(self.root, living), "w", encoding="utf-8") as f:
                    f.write(original)

    def test_a_removed_description_takes_only_its_own_pictures_with_it(self):
        self.settle()
        before = tree_digest(self.root)
        os.remove(os.path.join(self.root, "tools/assets/data/stages/09_zoo.json"))
        result = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        after = tree_digest(self.root)
        gone = set(before) - set(after)
        self.assertTrue(gone)
        self.assertTrue(all("s09_zoo" in p for p in gone), gone)
        self.assertFalse(set(after) - set(before))
        self.assertNotIn(9, [s["stageId"] for s in self.document()["data"]])

    def test_a_stage_made_in_the_studio_is_kept_with_its_pictures(self):
        self.settle()
        document = self.document()
        studio = json.loads(json.dumps(document["data"][-1]))
        studio["stageId"] = document["data"][-1]["stageId"] + 1
        studio["illust"] = "s99_studio.png"
        document["data"].append(studio)
        with open(os.path.join(self.root, DOCUMENT), "w", encoding="utf-8") as f:
            json.dump(document, f, ensure_ascii=False, indent=1)
        picture = os.path.join(self.root, "resources", "image", "illust", "s99_studio.png")
        shutil.copy(os.path.join(self.root, "resources", "image", "illust", "s01_living.png"), picture)

        self.edit("tools/assets/data/stages/01_living.json", "針があるのに", "長い針があるのに")
        result = self.generate()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("stages made in the studio kept: ", result.stdout)
        regenerated = self.document()
        self.assertEqual(regenerated["data"][-1], studio)
        self.assertTrue(regenerated["data"][1]["section"][0]["question"].startswith("長い針"))
        self.assertTrue(os.path.exists(picture))

        # A description that takes the studio stage's id is refused, and so is overwriting a
        # described stage that was edited in the document.
        for relpath, old, new, words in [
                ("tools/assets/data/stages/09_zoo.json", '"stageId": 9,', f'"stageId": {studio["stageId"]},',
                 f"stage {studio['stageId']} of \"data\" was made in the studio"),
                (DOCUMENT, '"stageName": "リビング"', '"stageName": "いま"', "was changed in the document since")]:
            with self.subTest(words=words):
                saved = tree_digest(self.root)
                self.edit(relpath, old, new)
                result = self.generate()
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(words, result.stderr)
                self.assertEqual({p for p, d in tree_digest(self.root).items() if saved.get(p) != d},
                                 {relpath} if relpath == DOCUMENT else set())
                self.edit(relpath, new, old)

        # A picture of a described stage replaced in the studio is not drawn over.
        living = os.path.join(self.root, "resources", "image", "illust", "s01_living.png")
        shutil.copy(os.path.join(self.root, "resources", "image", "illust", "s02_kitchen.png"), living)
        saved = tree_digest(self.root)
        result = self.generate()
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("resources/image/illust/s01_living.png", result.stderr)
        self.assertIn("--overwrite-edits", result.stderr)
        self.assertEqual(tree_digest(self.root), saved)
        result = self.generate("--overwrite-edits")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("wrote resources/image/illust/s01_living.png", result.stdout)


if __name__ == "__main__":
    unittest.main()
