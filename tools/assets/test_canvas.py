#!/usr/bin/python3
"""Checks of the generator's drawing toolkit: what a picture becomes once shrunk and written
as a 256-colour PNG. Run by `make test`: /usr/bin/python3 tools/assets/test_canvas.py"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import canvas  # noqa: E402


def card():
    """A rounded card with an outline and a soft shadow on a transparent picture: the edges a
    filter rings around."""
    c = canvas.Canvas(120, 80)
    c.shadow(lambda layer, colour: layer.rect((14, 14, 106, 70), colour, None, 0, 12))
    c.rect((10, 10, 110, 66), canvas.PAPER, canvas.INK, 3.5, 12)
    return c


class Shrinking(unittest.TestCase):
    def test_faint_pixels_are_cleared_and_none_takes_a_colour_nobody_drew(self):
        small = card().result()
        for r, g, b, a in small.getdata():
            self.assertFalse(0 < a < canvas.MIN_ALPHA, (r, g, b, a))
            if a:
                # Only ink, paper and the shadow's plum were drawn: never strong red and blue.
                self.assertFalse(r > 180 and b > 180 and g < 90, (r, g, b, a))


class Writing(unittest.TestCase):
    def test_written_picture_keeps_the_drawn_one_and_its_transparency(self):
        drawn = card().result()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "card.png")
            canvas.save_png(drawn, path)
            written = Image.open(path).convert("RGBA")
        for want, got in zip(drawn.getdata(), written.getdata()):
            if want[3] == 0:
                self.assertEqual(got[3], 0, "a transparent pixel stays transparent")
            else:
                premultiplied = [abs(w * want[3] - g * got[3]) // 255 for w, g in zip(want[:3], got[:3])]
                self.assertLessEqual(max(premultiplied + [abs(want[3] - got[3])]), canvas.QUANTIZE_TOLERANCE)


if __name__ == "__main__":
    unittest.main()
