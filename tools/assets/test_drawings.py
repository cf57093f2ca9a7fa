#!/usr/bin/python3
"""Checks of hand-drawn stages: the writer's picture is used as it is, each section's "area" is
its answer area, and a picture of the wrong size or an area off the picture is refused with a
message naming the file. Run by `make test`: /usr/bin/python3 tools/assets/test_drawings.py"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import illustrations  # noqa: E402


class HandDrawnStage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        illustrations.DRAWINGS = self.folder.name
        self.drawing = Image.new("RGB", (600, 800), (240, 230, 200))
        self.drawing.paste((200, 40, 40), (100, 200, 220, 300))  # the red box the riddle is about
        self.drawing.save(os.path.join(self.folder.name, "s10_attic.png"))

    def describe(self, area):
        return {"_file": "10_attic.json", "stageId": 10, "drawing": "s10_attic.png",
                "sections": [{"sectionId": 1, "sectionName": "red box", "area": area}]}

    def test_the_drawing_and_its_areas_are_used_as_given(self):
        desc = self.describe([90, 190, 140, 120])
        scene = illustrations.Scene(desc)
        self.assertEqual(list(scene.image.getdata()), list(self.drawing.getdata()))
        rect = illustrations.answer_rect(desc, desc["sections"][0])
        self.assertEqual(rect, (90, 190, 140, 120))
        scene.check_section(desc["sections"][0], rect)
        close_up = scene.answer_image(rect)
        self.assertEqual(close_up.size, (illustrations.ANSWER_W, illustrations.ANSWER_H))
        # The close-up is centred on the area: the red box is in its middle.
        r, g, b = close_up.convert("RGB").getpixel((illustrations.ANSWER_W // 2, illustrations.ANSWER_H // 2))
        self.assertGreater(r, 150)
        self.assertLess(g, 100)

    def test_mistakes_are_refused_with_the_file_named(self):
        for area, words in [([500, 190, 140, 120], "is not inside the 600 x 800 picture"),
                            ([90, 190, 0, 120], "is not inside"),
                            ([90.5, 190, 140, 120], "needs \"area\""),
                            (None, "needs \"area\"")]:
            desc = self.describe(area)
            with self.assertRaises(illustrations.DescriptionError) as caught:
                illustrations.answer_rect(desc, desc["sections"][0])
            self.assertIn("10_attic.json", str(caught.exception))
            self.assertIn(words, str(caught.exception))
        self.drawing.resize((1200, 1600)).save(os.path.join(self.folder.name, "s10_attic.png"))
        with self.assertRaises(illustrations.DescriptionError) as caught:
            illustrations.Scene(self.describe([90, 190, 140, 120]))
        self.assertIn("is 1200 x 1600; draw it at 600 x 800 pixels", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
