#!/usr/bin/env python3
"""The studio's calls on a running enazo-content-server --studio, on copies of the sample
documents and pictures: what it saves and keeps, and every write it must refuse (no secret, a
foreign page or host, a path out of its folders, a picture that is no PNG of the right size, a
body over the cap, a document with errors, a file changed on disk since it was read).

usage: studio_test.py ENAZO_CONTENT_SERVER
"""
import hashlib
import http.client
import json
import os
import re
import shutil
import subprocess
import struct
import sys
import tempfile
import threading
import unittest
import zlib

SERVER = os.path.abspath(sys.argv.pop(1))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
JP = "enazo/enazo_riddles.json"


def png(width, height, colour=(200, 40, 40)):
    """A whole RGB PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(colour) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class StudioTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="enazo-studio-api-")
        cls.content = os.path.join(cls.tmp, "content")
        cls.resources = os.path.join(cls.tmp, "resources")
        shutil.copytree(os.path.join(ROOT, "content"), cls.content)
        os.makedirs(cls.resources)
        # The string tables name the documents; the pictures the sample names are checked by the lint.
        for part in ("localizable", "image", "image_en"):
            shutil.copytree(os.path.join(ROOT, "resources", part), os.path.join(cls.resources, part))
        cls.server = subprocess.Popen([SERVER, "--studio", "--http", "--port", "0", "--root", cls.content,
                                       "--resources", cls.resources], stdout=subprocess.PIPE, text=True)
        for line in cls.server.stdout:
            found = re.search(r"at http://127\.0\.0\.1:(\d+)/", line)
            if found:
                cls.port = int(found.group(1))
                break
        # Its log is read on, so the pipe never fills and stops the server.
        threading.Thread(target=cls.server.stdout.read, daemon=True).start()
        page = cls.request("GET", "/studio/")[1].decode()
        cls.secret = re.search(r'name="studio-secret" content="([0-9a-f]{64})"', page).group(1)

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def request(cls, method, path, body=None, headers=None, secret=None):
        connection = http.client.HTTPConnection("127.0.0.1", cls.port, timeout=20)
        sent = dict(headers or {})
        if secret:
            sent["X-Studio-Secret"] = secret
        if isinstance(body, str):
            body = body.encode("utf-8")
        if body is not None and "Content-Type" not in sent:
            sent["Content-Type"] = "application/octet-stream"
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, data

    def call(self, method, path, body=None, **kwargs):
        kwargs.setdefault("secret", self.secret)
        status, data = self.request(method, path, body, **kwargs)
        try:
            return status, json.loads(data)
        except ValueError:
            return status, {}

    def document(self, name=JP):
        with open(os.path.join(self.content, name), encoding="utf-8") as f:
            return f.read()

    def revision(self, name=JP):
        return hashlib.sha256(self.document(name).encode()).hexdigest()

    def save(self, text, base=None):
        body = json.dumps({"editions": [{"language": "jp", "base": base or self.revision(), "text": text}]})
        return self.call("POST", "/studio/api/save", body, headers={"Content-Type": "application/json"})

    def put_picture(self, name, data, kind="illust", language="jp", **kwargs):
        return self.call("PUT", "/studio/api/picture?language=%s&kind=%s&name=%s" % (language, kind, name), data,
                         headers={"Content-Type": "image/png"}, **kwargs)

    # --- what it does --------------------------------------------------------------------------

    def test_open_gives_both_editions_with_their_revisions(self):
        status, answer = self.call("GET", "/studio/api/open")
        self.assertEqual(status, 200)
        self.assertEqual([(e["language"], e["document"], e["imageFolder"]) for e in answer["editions"]],
                         [("jp", JP, "image"), ("en", "enazo/enazo_riddles_en.json", "image_en")])
        self.assertEqual(answer["editions"][0]["revision"], self.revision())
        self.assertEqual(answer["pictures"], {"illust": [600, 800], "answer": [400, 220]})

    def test_lint_names_the_line_and_column_of_a_finding(self):
        text = self.document().replace('"answer_w": 130', '"answer_w": "130"', 1)
        status, report = self.call("POST", "/studio/api/lint?language=jp", text, headers={"Content-Type": "application/json"})
        self.assertEqual(status, 200)
        errors = [f for f in report["findings"] if f["severity"] == "error"]
        self.assertTrue(errors, report)
        line = text[:text.index('"130"')].count("\n") + 1
        self.assertEqual(errors[0]["line"], line)
        # "at" counts UTF-16 units, as the page's strings do, past the Japanese texts before it.
        self.assertTrue(text[errors[0]["at"]:].startswith('"answer_w": "130"'), text[errors[0]["at"]:][:40])

    def test_save_writes_keeps_the_previous_version_and_allows_warnings(self):
        old = self.document()
        text = old.replace('"stageName": "リビング"', '"stageName": "リビング2",\n   "stagename": "typo"', 1)
        status, answer = self.save(text)
        self.assertEqual(status, 200, answer)
        self.assertEqual(self.document(), text)
        with open(os.path.join(self.content, JP + ".previous"), encoding="utf-8") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(answer["revisions"]["jp"], self.revision())
        self.assertTrue(any(f["severity"] == "warning" for f in answer["reports"]["jp"]["findings"]))
        self.assertEqual(self.save(old)[0], 200)

    def test_a_play_request_and_the_documents_first_error_reach_the_game(self):
        status, before = self.call("GET", "/studio/api/author?document=" + JP, secret=None)
        self.assertEqual(status, 200)
        self.assertEqual(before["error"], "")
        self.assertEqual(self.call("POST", "/studio/api/play", json.dumps({"stage": 3, "section": 2}),
                                   headers={"Content-Type": "application/json"})[0], 200)
        broken = self.document().replace('"stageId": 2', '"stageId": "2"', 1)
        good = self.document()
        with open(os.path.join(self.content, JP), "w", encoding="utf-8") as f:
            f.write(broken)
        try:
            after = self.call("GET", "/studio/api/author?document=" + JP, secret=None)[1]
        finally:
            with open(os.path.join(self.content, JP), "w", encoding="utf-8") as f:
                f.write(good)
        self.assertNotEqual(after["play"], before["play"])
        self.assertEqual((after["stage"], after["section"]), (3, 2))
        self.assertGreaterEqual(after["playAgeMs"], 0)
        self.assertNotEqual(after["changes"], before["changes"])  # the document changed on disk
        self.assertRegex(after["error"], r"^enazo_riddles\.json:\d+:\d+: error: ")

    def test_a_picture_lands_where_the_game_finds_it_and_the_old_one_is_kept(self):
        first, second = png(600, 800), png(600, 800, (10, 120, 10))
        self.assertEqual(self.put_picture("s99_new.png", first)[0], 200)
        path = os.path.join(self.resources, "image", "illust", "s99_new.png")
        status, answer = self.put_picture("s99_new.png", second)
        self.assertEqual(status, 200, answer)
        self.assertEqual(answer["path"], "image/illust/s99_new.png")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), second)
        with open(path + ".previous", "rb") as f:
            self.assertEqual(f.read(), first)
        self.assertEqual(self.put_picture("s99_new_1.png", png(400, 220), kind="answer", language="en")[0], 200)
        self.assertTrue(os.path.exists(os.path.join(self.resources, "image_en", "answer", "s99_new_1.png")))
        self.assertEqual(self.request("GET", "/studio/pictures/image/illust/s99_new.png")[1], second)

    # --- what it refuses -----------------------------------------------------------------------

    def test_writes_without_the_secret_or_from_elsewhere_are_refused(self):
        text = self.document().replace("リビング", "乗っ取り", 1)
        body = json.dumps({"editions": [{"language": "jp", "base": self.revision(), "text": text}]})
        json_type = {"Content-Type": "application/json"}
        cases = [
            ("no secret", dict(secret=None, headers=json_type)),
            ("a wrong secret", dict(secret="0" * 64, headers=json_type)),
            ("another site's page", dict(headers=dict(json_type, Origin="http://evil.example"))),
            ("another host name", dict(headers=dict(json_type, Host="evil.example:%d" % self.port))),
        ]
        for what, kwargs in cases:
            with self.subTest(what):
                status, answer = self.call("POST", "/studio/api/save", body, **kwargs)
                self.assertEqual(status, 403, answer)
        self.assertEqual(self.call("GET", "/studio/api/open", headers={"Host": "evil.example"})[0], 403)
        self.assertEqual(self.call("POST", "/studio/api/play", '{"stage": 1, "section": 1}', secret=None,
                                   headers=json_type)[0], 403)
        self.assertNotIn("乗っ取り", self.document())

    def test_a_save_with_errors_or_over_a_changed_file_writes_nothing(self):
        good = self.document()
        status, answer = self.save(good.replace('"answer_w": 130', '"answer_w": 0', 1))
        self.assertEqual(status, 422, answer)
        self.assertIn("not saved", answer["message"])
        status, answer = self.save(good.replace("リビング", "居間", 1), base="0" * 64)
        self.assertEqual(status, 409, answer)
        self.assertIn("changed on disk", answer["message"])
        status, answer = self.save("{\"data\": [,]}")
        self.assertEqual(status, 422, answer)
        self.assertEqual(self.document(), good)

    def test_pictures_that_are_not_a_whole_png_of_the_right_size_are_refused(self):
        good = png(600, 800)
        damaged = bytearray(good)
        damaged[40] ^= 0xFF
        cases = [
            ("a JPEG", b"\xff\xd8\xff\xe0\0\x10JFIF\0" + bytes(200), "not a PNG"),
            ("a PNG of the wrong size", png(640, 800), "640 x 800"),
            ("an answer picture's size for an illustration", png(400, 220), "must be 600 x 800"),
            ("a cut PNG", good[:len(good) // 2], "cut short"),
            ("a damaged PNG", bytes(damaged), "damaged"),
            ("bytes after the end", good + b"junk", "after its end"),
            ("nothing", b"", "not a PNG"),
        ]
        for what, data, reason in cases:
            with self.subTest(what):
                status, answer = self.put_picture("refused.png", data)
                self.assertEqual(status, 415, (status, answer))
                self.assertIn(reason, answer["message"])
        self.assertFalse(os.path.exists(os.path.join(self.resources, "image", "illust", "refused.png")))

    def test_paths_out_of_the_folders_are_refused(self):
        outside = os.path.join(self.tmp, "outside")
        os.makedirs(outside, exist_ok=True)
        for what, name in [("a parent", "..%2F..%2Fescaped.png"), ("a folder", "sub%2Fx.png"),
                           ("an absolute path", "%2Ftmp%2Fx.png"), ("a hidden file", ".x.png"), ("no .png", "x.txt")]:
            with self.subTest(what):
                self.assertEqual(self.put_picture(name, png(600, 800))[0], 400)
        # A folder on the way that is a symbolic link out of the resources.
        answers = os.path.join(self.resources, "image", "answer")
        os.rename(answers, answers + ".real")
        os.symlink(outside, answers)
        try:
            status, answer = self.put_picture("linked.png", png(400, 220), kind="answer")
        finally:
            os.remove(answers)
            os.rename(answers + ".real", answers)
        self.assertEqual(status, 403, answer)
        self.assertIn("symbolic link", answer["message"])
        self.assertEqual(os.listdir(outside), [])
        # The document itself a symbolic link out of the served folder.
        document = os.path.join(self.content, JP)
        target = os.path.join(outside, "elsewhere.json")
        shutil.copy(document, target)
        os.rename(document, document + ".real")
        os.symlink(target, document)
        try:
            status, answer = self.save(self.document().replace("リビング", "外", 1))
        finally:
            os.remove(document)
            os.rename(document + ".real", document)
        self.assertEqual(status, 403, answer)
        with open(target, encoding="utf-8") as f:
            self.assertNotIn('"外"', f.read())
        for path in ["/studio/pictures/..%2F..%2Foutside%2Felsewhere.json", "/studio/pictures//etc/passwd",
                     "/studio/pictures/image/illust/..%2F..%2F..%2Fcontent%2Fenazo%2Fenazo_riddles.json"]:
            with self.subTest(path):
                self.assertEqual(self.request("GET", path)[0], 404)

    def test_a_body_over_the_cap_is_refused(self):
        status, _ = self.request("PUT", "/studio/api/picture?language=jp&kind=illust&name=big.png",
                                 b"\0" * (33 << 20), headers={"Content-Type": "image/png"}, secret=self.secret)
        self.assertEqual(status, 413)
        self.assertFalse(os.path.exists(os.path.join(self.resources, "image", "illust", "big.png")))


if __name__ == "__main__":
    unittest.main(verbosity=1)
