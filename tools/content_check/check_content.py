#!/usr/bin/python3
"""Checks that the shipped resources and the sample remote content hold everything the game
looks up: every picture (in both languages), every string key of both string tables (each
table holding every key of the other), the sounds, the fonts, and the members of the remote
and consent documents; and that each edition's catalogue (the document its string table
names) is one the screens can show: consecutive ids, groups of at least three stages, answer
areas inside their illustrations, every picture in that edition's image folder, a title picture
for every group, and no Japanese left in the English edition.

Standard library only (it runs in `make test` on a machine without Pillow).
Usage: check_content.py <repository root>
"""
import filecmp
import json
import os
import re
import struct
import sys

# ---- what the game uses ------------------------------------------------------------------------
# Pictures looked up through the localized image folders ("image/" and "image_en/").
IMAGES = [
    "splash.png", "icon.png",
    "top/bg.png", "top/btn_i.png", "top/btn_start.png", "top/btn_review.png",
    "top/btn_music_on.png", "top/btn_music_off.png",
    "play/bg.png", "play/header.png", "play/bg_choice.png",
    "play/btn_back.png", "play/btn_config.png", "play/btn_question.png", "play/btn_hint.png",
    *[f"play/touch_{i}.png" for i in range(1, 8)],
    "popup/popup_bg.png", "popup/popup_big_bg.png", "popup/btn_close.png", "popup/btn_hint_see.png",
    "popup/btn_share.png", "popup/btn_review.png", "popup/btn_music_on.png", "popup/btn_music_off.png",
    "review/bg_review.png", "review/btn_nothanks.png", "review/btn_review.png",
    "result/clear/bg.png", "result/clear/btn_close.png",
    "result/miss/bg.png", "result/miss/btn_close.png",
    "result/next/bg.png", "result/next/frame_clear.png", "result/next/kaisetsu.png",
    "result/next/label_clear.png", "result/next/btn_next.png", "result/next/btn_share.png",
    "result/next/btn_list.png",
    "result/retry/bg.png", "result/retry/btn_again.png", "result/retry/btn_list.png",
    "result/retry/btn_answer.png",
    "line/input/base.png", "line/input/btn_close.png", "line/input/word_link.png",
    "line/input/btn_completed.png", "line/input/input_frame.png",
    "line/friend/dialog.png", "line/friend/btn_close.png", "line/friend/btn_line.png",
    "line/friend/btn_line_s.png", "line/friend/fukidashi.png", "line/friend/btn_copy.png",
    "case/case.png",
    "stage/bg.png", "stage/btn_back.png", "stage/btn_close.png", "stage/btn_open.png",
    "stage/frame_open.png", "stage/frame_lock.png", "stage/new_icon.png", "stage/lock_open.png",
    "stage/icon_clear.png", "stage/popup.png",
]
IMAGE_FOLDERS = {"jp": "image", "en": "image_en"}

# String tables: file per language, and every key the game reads.
STRING_TABLES = {"jp": "Localizable.strings", "en": "Localizable_en.strings"}
STRING_KEYS = [
    "app_category", "app_name", "font", "privacy_url", "stage_file", "section_file", "setting",
    "hint", "hint_confirm", "hint_loading", "hint_unavailable", "app_title", "line_url", "movie_answer", "yes", "no",
    "share_text_config", "share_text_clear", "review_fivestar_normal", "five_app_id_android",
    "keyword_prompt", "keyword_wrong", "consent_partners", "consent_agree", "consent_close",
    "consent_privacy", "consent_terms", "consent_fallback",
]
# Keys used as printf formats: the directives each must hold, in order.
STRING_FORMATS = {"share_text_clear": ["%s", "%s"], "section_file": ["%d"], "stage_file": ["%d"]}

SOUNDS = ["bgm.mp3", "correct_answer.mp3", "incorrect_answer.mp3", "play_tap.mp3", "tap.mp3"]
BGM_MIN_SECONDS = 20
SEARCH_PATHS = ["", "sound", "data", "particle", "localizable"]
SYSTEM_FONT_DIRS = ["/usr/share/fonts", "/usr/local/share/fonts"]
ARIAL_STAND_IN = "LiberationSans-Regular.ttf"

STATUS_INTEGERS = ["review_mode", "trap_count", "review_count", "cpe_stage_id", "adg_ratio", "trap_adg_ratio"]
STATUS_FLAGS = ["isReview", "trap_on", "use_other_rectangle_id", "use_line_at"]
STATUS_TEXTS = ["version", "share_link", "answer_key"]
SECTION_TEXTS = ["sectionName", "question", "answer", "answer_image", "hint"]
SECTION_NUMBERS = ["sectionId", "answer_x", "answer_y", "answer_w", "answer_h"]

# Kana, kanji, CJK punctuation and full-width forms: none of these belongs in the English edition.
# Nor does the ellipsis character, which the game's Japanese font draws mid-line ("..." instead).
JAPANESE = re.compile(r"[\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef\u2026]+")

DESIGN_W, DESIGN_H = 640, 1136
ILLUST_W, ILLUST_H = 600, 800
CONTENT_SERVER = "https://127.0.0.1:8443/"
MAX_PARTNERS = 20


class Checker:
    def __init__(self, root):
        self.root = root
        self.resources = os.path.join(root, "resources")
        self.content = os.path.join(root, "content")
        self.failures = []
        self.checked_images = 0

    def fail(self, what, detail):
        self.failures.append(f"FAIL {what}: {detail}")

    # ---- files --------------------------------------------------------------------------------
    def png_size(self, path, what):
        """(width, height) from the PNG header, or None (with a failure) when it is no PNG."""
        try:
            with open(path, "rb") as f:
                head = f.read(24)
        except OSError:
            self.fail(what, f"missing file {os.path.relpath(path, self.root)}")
            return None
        if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
            self.fail(what, f"{os.path.relpath(path, self.root)} is not a PNG")
            return None
        return struct.unpack(">II", head[16:24])

    def edition_image(self, name, lang, what):
        """Checks a catalogue picture in the edition's own image folder; returns its size."""
        size = self.png_size(os.path.join(self.resources, IMAGE_FOLDERS[lang], name), what)
        self.checked_images += 1
        return size

    def localized_image(self, name, what):
        """Checks a picture in every language; returns its size (None when unusable)."""
        sizes = {}
        for lang, folder in IMAGE_FOLDERS.items():
            size = self.png_size(os.path.join(self.resources, folder, name), what)
            if size:
                sizes[lang] = size
        self.checked_images += 1
        if len(sizes) != len(IMAGE_FOLDERS):
            return None
        if len(set(sizes.values())) > 1:
            self.fail(what, f"{name} differs in size between languages {sizes}; the layouts depend on it")
        w, h = sizes["jp"]
        if w > DESIGN_W or h > DESIGN_H:
            self.fail(what, f"{name} is {w} x {h}, larger than the {DESIGN_W} x {DESIGN_H} design size")
        return sizes["jp"]

    def strict_json(self, path, what):
        def no_constants(token):
            raise ValueError(f"non-standard number {token}")

        def no_duplicates(pairs):
            keys = [k for k, _ in pairs]
            for k in set(keys):
                if keys.count(k) > 1:
                    raise ValueError(f"member '{k}' appears twice")
            return dict(pairs)
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f, parse_constant=no_constants, object_pairs_hook=no_duplicates)
        except OSError:
            self.fail(what, f"missing file {os.path.relpath(path, self.root)}")
        except (ValueError, UnicodeDecodeError) as e:
            self.fail(what, f"{os.path.relpath(path, self.root)} is not strict UTF-8 JSON ({e})")
        return None

    # ---- string tables ------------------------------------------------------------------------
    @staticmethod
    def split(text, delimiter):
        """The game's splitter: a piece ends at each delimiter, an empty piece before a
        delimiter is dropped, every piece is trimmed of blanks and quotes."""
        trim = " \t\v\r\n\"'"
        pieces = []
        while True:
            p = text.find(delimiter)
            if p < 0:
                break
            if p > 0:
                pieces.append(text[:p].strip(trim))
            text = text[p + 1:]
        if text:
            pieces.append(text.strip(trim))
        return pieces

    @classmethod
    def parse_strings(cls, text):
        """The game's table loader: entries at ';', key and value at '=' (the value ends at a
        further '='); the first occurrence of a key wins. Returns the table and repeated keys."""
        table, repeated = {}, []
        for entry in cls.split(text, ";"):
            pieces = cls.split(entry, "=")
            if len(pieces) < 2:
                continue
            key, value = pieces[0], pieces[1]
            if key in table:
                repeated.append(key)
                continue
            table[key] = value.replace("\\n", "\n")
        return table, repeated

    def check_strings(self):
        tables = {}
        for lang, name in STRING_TABLES.items():
            what = f"string table {name}"
            path = os.path.join(self.resources, "localizable", name)
            try:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
            except (OSError, UnicodeDecodeError) as e:
                self.fail(what, f"cannot read {os.path.relpath(path, self.root)} ({e})")
                continue
            table, repeated = self.parse_strings(text)
            for key in repeated:
                self.fail(what, f"key '{key}' appears twice (only the first counts)")
            for key in STRING_KEYS:
                if not table.get(key):
                    self.fail(what, f"key '{key}' is missing or empty")
            for key, wanted in STRING_FORMATS.items():
                found = re.findall(r"%.", table.get(key, ""))
                if table.get(key) and found != wanted:
                    self.fail(what, f"'{key}' must hold the directives {wanted}, holds {found}")
            tables[lang] = table
        if len(tables) == len(STRING_TABLES):
            for key in ("app_category", "font"):
                values = {lang: t.get(key) for lang, t in tables.items()}
                if len(set(values.values())) > 1:
                    self.fail("string tables", f"'{key}' differs between languages {values}")
            for lang, table in tables.items():
                for other, other_table in tables.items():
                    for key in sorted(set(other_table) - set(table)):
                        self.fail(f"string table {STRING_TABLES[lang]}",
                                  f"lacks '{key}', which {STRING_TABLES[other]} has")
        if "en" in tables:
            for key, value in tables["en"].items():
                self.no_japanese(value, f"string table {STRING_TABLES['en']} '{key}'")
        return tables

    def no_japanese(self, text, what):
        """Fails when an English text holds kana, kanji or full-width forms."""
        found = JAPANESE.search(text)
        if found:
            self.fail(what, f"English text holds Japanese ('{found.group(0)}' in {text!r})")

    def find_font(self, name):
        for sub in SEARCH_PATHS:
            if os.path.isfile(os.path.join(self.resources, sub, name)):
                return True
        for folder in SYSTEM_FONT_DIRS:
            for _, _, files in os.walk(folder):
                if name in files:
                    return True
        return False

    def check_fonts(self, strings):
        font = strings.get("font")
        if font and not self.find_font(font):
            self.fail("font", f"'{font}' (key \"font\") is neither in the resources nor in the system font "
                              f"folders; scripts/install-deps.sh installs it")
        if not self.find_font(ARIAL_STAND_IN):
            self.fail("font", f"no {ARIAL_STAND_IN} for the buttons that ask for Arial (fonts-liberation2)")

    # ---- sounds -------------------------------------------------------------------------------
    @staticmethod
    def mp3_seconds(data):
        """Duration by walking the MPEG audio frames; None when the data holds none."""
        pos = 0
        if data[:3] == b"ID3" and len(data) >= 10:
            size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
            pos = 10 + size
        rates = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}
        kbps = {3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
                2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
        samples, frames = 0, 0
        while pos + 4 <= len(data):
            b1, b2 = data[pos + 1], data[pos + 2]
            if data[pos] != 0xFF or (b1 & 0xE0) != 0xE0:
                break
            version, layer = (b1 >> 3) & 3, (b1 >> 1) & 3
            bitrate_i, rate_i, padding = b2 >> 4, (b2 >> 2) & 3, (b2 >> 1) & 1
            if version == 1 or layer != 1 or bitrate_i in (0, 15) or rate_i == 3:
                break
            rate = rates[version][rate_i]
            bitrate = kbps[3 if version == 3 else 2][bitrate_i] * 1000
            per_frame = 1152 if version == 3 else 576
            length = (per_frame // 8) * bitrate // rate + padding
            samples += per_frame
            frames += 1
            pos += length
        if frames == 0:
            return None
        return samples / rate

    def check_sounds(self):
        for name in SOUNDS:
            what = f"sound {name}"
            path = os.path.join(self.resources, "sound", name)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                self.fail(what, f"missing file {os.path.relpath(path, self.root)}")
                continue
            seconds = self.mp3_seconds(data)
            if seconds is None:
                self.fail(what, "holds no MPEG audio frames")
            elif name == "bgm.mp3" and seconds < BGM_MIN_SECONDS:
                self.fail(what, f"loops every {seconds:.1f} s; the music should run {BGM_MIN_SECONDS} s or more")
            elif name != "bgm.mp3" and seconds > 3:
                self.fail(what, f"lasts {seconds:.1f} s; an effect should be short")

    # ---- remote document ----------------------------------------------------------------------
    def check_document(self, strings, lang):
        """The document the edition's string table names, with the edition's pictures."""
        category, app = strings.get("app_category"), strings.get("app_name")
        if not category or not app:
            return
        path = os.path.join(self.content, category, app + ".json")
        what = f"{lang} document /{category}/{app}.json"
        doc = self.strict_json(path, what)
        if doc is None:
            return
        if not isinstance(doc, dict):
            self.fail(what, "the top level is not an object")
            return
        self.check_status(doc.get("status_android"), what)
        self.check_traps(doc.get("trap_android"), what)
        for member, min_groups in (("data", 3), ("data_review", 1)):
            stages = doc.get(member)
            if not isinstance(stages, list) or not stages:
                self.fail(what, f"\"{member}\" is missing or empty")
                continue
            self.check_catalogue(stages, f"{what} \"{member}\"", min_groups, member == "data", lang)

    def check_status(self, status, what):
        if not isinstance(status, dict):
            self.fail(what, "\"status_android\" is missing or not an object")
            return
        for key in STATUS_INTEGERS + STATUS_FLAGS:
            value = status.get(key)
            if not isinstance(value, int) or isinstance(value, bool):
                self.fail(what, f"status_android \"{key}\" must be an integer, is {value!r}")
            elif key in STATUS_FLAGS and value not in (0, 1):
                self.fail(what, f"status_android \"{key}\" is a switch: 0 or 1, is {value}")
        for key in STATUS_TEXTS:
            if not isinstance(status.get(key), str):
                self.fail(what, f"status_android \"{key}\" must be a text")
        if status.get("use_line_at") == 1 and not status.get("answer_key"):
            self.fail(what, "\"use_line_at\" is on but \"answer_key\" is empty")

    def check_traps(self, traps, what):
        if not isinstance(traps, list) or not traps:
            self.fail(what, "\"trap_android\" is missing or empty")
            return
        previous = None
        for i, step in enumerate(traps):
            if not isinstance(step, dict) or any(
                    not isinstance(step.get(k), (int, float)) or isinstance(step.get(k), bool)
                    for k in ("avarage", "appear")):
                self.fail(what, f"trap_android[{i}] needs numbers \"avarage\" and \"appear\"")
                return
            if previous is not None and step["avarage"] >= previous:
                self.fail(what, f"trap_android thresholds must descend: {step['avarage']} follows {previous}")
            previous = step["avarage"]

    def check_catalogue(self, stages, what, min_groups, is_main, lang):
        numbered, tutorial_at = [], []
        for i, stage in enumerate(stages):
            if not isinstance(stage, dict):
                self.fail(what, f"element {i} is not an object")
                return
            for key, kind in (("stageId", int), ("group", int), ("stageName", str), ("illust", str),
                              ("section", list)):
                if not isinstance(stage.get(key), kind) or isinstance(stage.get(key), bool):
                    self.fail(what, f"stage at {i} needs \"{key}\" ({kind.__name__})")
                    return
            if stage["stageId"] == 0:
                tutorial_at.append(i)
            else:
                numbered.append(stage)

        if is_main:
            if len(tutorial_at) != 1:
                self.fail(what, f"needs exactly one tutorial stage (stageId 0), has {len(tutorial_at)}")
            else:
                i = tutorial_at[0]
                if i not in (0, len(stages) - 1):
                    self.fail(what, "the tutorial stage must come first or last, outside the numbered run")
                neighbour = stages[1] if i == 0 else stages[-2]
                if stages[i]["group"] != neighbour["group"]:
                    self.fail(what, "the tutorial stage must carry its neighbour's \"group\" so it opens no group")
                count = len(stages[i]["section"])
                if not 1 <= count <= 2:
                    self.fail(what, f"the tutorial stage should have one or two sections, has {count}")
        elif tutorial_at:
            self.fail(what, "has a stage with stageId 0")

        ids = [s["stageId"] for s in numbered]
        if ids != list(range(1, len(ids) + 1)):
            self.fail(what, f"stage ids must run 1, 2, 3, ... in file order, are {ids}")

        runs = []
        for s in numbered:
            if not runs or runs[-1][0] != s["group"]:
                runs.append((s["group"], []))
            runs[-1][1].append(s["stageId"])
        numbers = [g for g, _ in runs]
        if numbers != list(range(1, len(runs) + 1)):
            self.fail(what, f"\"group\" numbers must run 1, 2, 3, ... (one run each), are {numbers}")
        if len(runs) < min_groups:
            self.fail(what, f"needs at least {min_groups} groups, has {len(runs)}")
        for number, members in runs:
            if len(members) < 3:
                self.fail(what, f"group {number} has {len(members)} stages; the stage list previews three")
        for index in range(len(runs)):
            self.localized_image(f"stage/title_{index}.png", f"{what} group {index + 1} title")

        image_hints = 0
        for stage in stages:
            where = f"{what} stage {stage['stageId']}"
            if lang == "en":
                self.no_japanese(stage["stageName"], f"{where} name")
            size = self.edition_image(f"illust/{stage['illust']}", lang, where)
            if size and size != (ILLUST_W, ILLUST_H):
                self.fail(where, f"illustration {stage['illust']} is {size[0]} x {size[1]}, must be "
                                 f"{ILLUST_W} x {ILLUST_H} (the frame's size; answer_y is measured from 800)")
            image_hints += self.check_sections(stage, where, size, stage["stageId"] == 0, lang)
        if is_main and image_hints == 0:
            self.fail(what, "no section has an image hint")

    def check_sections(self, stage, where, illust_size, tutorial, lang):
        sections = stage["section"]
        low, high = (1, 2) if tutorial else (3, 5)
        if not low <= len(sections) <= high:
            self.fail(where, f"has {len(sections)} sections, should have {low} to {high}")
        rects, image_hints = [], 0
        for i, sec in enumerate(sections):
            if not isinstance(sec, dict):
                self.fail(where, f"section at {i} is not an object")
                continue
            bad = [k for k in SECTION_TEXTS if not isinstance(sec.get(k), str) or not sec.get(k)]
            bad += [k for k in SECTION_NUMBERS if not isinstance(sec.get(k), int) or isinstance(sec.get(k), bool)]
            if bad:
                self.fail(where, f"section at {i} lacks or mistypes {bad}")
                continue
            here = f"{where} section {sec['sectionId']}"
            if sec["sectionId"] != i + 1:
                self.fail(here, f"section ids must run 1, 2, 3, ... in play order (found at place {i + 1})")
            self.edition_image(f"answer/{sec['answer_image']}", lang, here)
            if lang == "en":
                for key in ("sectionName", "question", "answer", "hint"):
                    self.no_japanese(sec[key], f"{here} \"{key}\"")
            w, h = sec["answer_w"], sec["answer_h"]
            left, top = sec["answer_x"] - w / 2, sec["answer_y"] - h / 2
            rect = (left, top, left + w, top + h)
            if w <= 0 or h <= 0:
                self.fail(here, f"answer area {w} x {h} has no area")
            elif illust_size and (left < 0 or top < 0 or rect[2] > illust_size[0] or rect[3] > illust_size[1]):
                self.fail(here, f"answer area {tuple(round(v) for v in rect)} leaves the "
                                f"{illust_size[0]} x {illust_size[1]} illustration")
            for other_id, other in rects:
                if rect[0] < other[2] and other[0] < rect[2] and rect[1] < other[3] and other[1] < rect[3]:
                    self.fail(here, f"answer area overlaps the one of section {other_id}")
            rects.append((sec["sectionId"], rect))
            if "http" in sec["hint"]:
                image_hints += 1
                self.check_image_hint(sec["hint"], here, illust_size, lang)
        return image_hints

    def check_image_hint(self, url, what, illust_size, lang):
        if not url.startswith(CONTENT_SERVER) or ".." in url:
            self.fail(what, f"image hint {url} is not served by the content server ({CONTENT_SERVER})")
            return
        served = os.path.join(self.content, url[len(CONTENT_SERVER):])
        size = self.png_size(served, what)
        if size and illust_size and size != illust_size:
            self.fail(what, f"hint picture is {size[0]} x {size[1]}, the illustration {illust_size[0]} x {illust_size[1]}")
        # The game ships the picture under the address's file name, so it shows offline.
        shipped = os.path.join(self.resources, IMAGE_FOLDERS[lang], "hint", os.path.basename(served))
        if not os.path.isfile(shipped):
            self.fail(what, f"missing file {os.path.relpath(shipped, self.root)} (the shipped copy of {url})")
        elif os.path.isfile(served) and not filecmp.cmp(shipped, served, shallow=False):
            self.fail(what, f"{os.path.relpath(shipped, self.root)} differs from the served {url}")

    # ---- consent document ---------------------------------------------------------------------
    def check_consent(self):
        what = "consent document /txt/gdpr_v1"
        doc = self.strict_json(os.path.join(self.content, "txt", "gdpr_v1"), what)
        if doc is None:
            return
        if not isinstance(doc, dict) or not isinstance(doc.get("m"), str):
            self.fail(what, "needs a text \"m\"")
            return
        if doc["m"].count("%D_NAME%") != 1:
            self.fail(what, f"\"m\" should hold \"%D_NAME%\" once, holds it {doc['m'].count('%D_NAME%')} times")
        partners = doc.get("tc")
        if not isinstance(partners, list) or not partners:
            self.fail(what, "needs a list of partners \"tc\"")
            return
        if len(partners) > MAX_PARTNERS:
            self.fail(what, f"{len(partners)} partners; the partner popup lays out {MAX_PARTNERS} rows")
        for i, p in enumerate(partners):
            if not isinstance(p, dict) or not all(isinstance(p.get(k), str) and p.get(k) for k in ("s", "p")):
                self.fail(what, f"partner {i} needs texts \"s\" and \"p\"")
            elif "t" in p and not (isinstance(p["t"], str) and p["t"]):
                self.fail(what, f"partner {i} has an empty or non-text \"t\"")
        with_terms = sum(1 for p in partners if isinstance(p, dict) and "t" in p)
        if with_terms in (0, len(partners)):
            self.fail(what, "the sample should list partners both with and without terms (\"t\")")

    def run(self):
        for name in IMAGES:
            self.localized_image(name, "picture")
        tables = self.check_strings()
        self.check_fonts(tables.get("jp", {}))
        self.check_sounds()
        for lang, strings in tables.items():
            self.check_document(strings, lang)
        self.check_consent()
        return self.failures


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    checker = Checker(os.path.abspath(sys.argv[1]))
    failures = checker.run()
    for line in failures:
        print(line)
    if failures:
        print(f"content check failed: {len(failures)} problem(s)")
        return 1
    print(f"content check passed: {checker.checked_images} pictures in {len(IMAGE_FOLDERS)} languages, "
          f"{len(STRING_KEYS)} string keys, {len(SOUNDS)} sounds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
