#!/usr/bin/python3
"""Builds the demo's two overlay fonts from the bitmap designs in glyph_designs.py.

- assets/square.otf: "Square", OpenType with CFF outlines. A bold squared display face: every
  design cell becomes 2 x 2 sub-cells, strokes are thickened by one sub-cell to the right (stems
  3 sub-cells wide, bars 2 high, which also joins diagonal steps into solid strokes) and every
  convex corner is cut at 45 degrees.
- assets/pixelary.ttf: "Pixelary", TrueType (glyf) outlines. The designs as plain square pixels.

Both: 1000 units per em, cap height 700, ascender 800, descender -200 (the text renderer's pixel
size spans ascender to descender), line gap 100. The output is the same on every run.

Needs: apt install python3 python3-fonttools
Run from the repository root: /usr/bin/python3 tools/content/make_fonts.py
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import glyph_designs  # noqa: E402
import outline  # noqa: E402

UNITS_PER_EM = 1000
ASCENDER = 800
DESCENDER = -200
LINE_GAP = 100
CAP_HEIGHT = 700
X_HEIGHT = 500
VERSION = "Version 1.000"
VENDOR = "QVX "
COPYRIGHT = "Copyright (c) qvx. Made for the demo lumox."
FONT_DATE = 3786825600  # 2024-01-01, in seconds since 1904 as the head table counts


def glyph_name(char):
    if char == " ":
        return "space"
    return f"uni{ord(char):04X}"


def ink_cells(char):
    """Ink cells of a design with y upward: row 6 (on the baseline) becomes y = 0."""
    rows = glyph_designs.glyph_rows(char)
    cells = set()
    for r, row in enumerate(rows):
        for c, mark in enumerate(row):
            if mark == "#":
                cells.add((c, glyph_designs.CAP_ROWS - 1 - r))
    return cells, len(rows[0])


class Style:
    """How design cells become outlines for one face."""

    def __init__(self, cell_w, cell_h, sub, bold_right, corner_cut, spacing):
        self.cell_w = cell_w  # font units per design cell, horizontally
        self.cell_h = cell_h
        self.sub = sub  # sub-cells per design cell along each axis
        self.bold_right = bold_right  # sub-cells added to the right of every ink run
        self.corner_cut = corner_cut  # font units cut off convex corners (0: square corners)
        self.spacing = spacing  # font units of space after each glyph

    def contours(self, char):
        cells, width = ink_cells(char)
        subs = set()
        for (i, j) in cells:
            for a in range(self.sub):
                for b in range(self.sub):
                    for grow in range(self.bold_right + 1):
                        subs.add((i * self.sub + a + grow, j * self.sub + b))
        sx = self.cell_w / self.sub
        sy = self.cell_h / self.sub
        result = []
        for contour in outline.trace_cells(subs):
            pts = [(x * sx, y * sy) for (x, y) in contour]
            if self.corner_cut:
                pts = outline.chamfer(pts, self.corner_cut)
            result.append([(round(x), round(y)) for (x, y) in pts])
        ink_width = width * self.cell_w + self.bold_right * sx
        return result, round(ink_width)

    def advance(self, ink_width):
        return ink_width + self.spacing


def notdef_contours(width):
    """An empty box, the usual sign of a missing glyph."""
    outer = [(50, 0), (width - 50, 0), (width - 50, CAP_HEIGHT), (50, CAP_HEIGHT)]
    inner = [(120, 70), (120, CAP_HEIGHT - 70), (width - 120, CAP_HEIGHT - 70), (width - 120, 70)]
    return [outer, inner]


def draw(pen, contours, reverse):
    for contour in contours:
        pts = list(reversed(contour)) if reverse else contour
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()


def build(path, family, style, cff):
    chars = glyph_designs.characters()
    order = [".notdef"] + [glyph_name(c) for c in chars]
    cmap = {ord(c): glyph_name(c) for c in chars}

    shapes = {".notdef": (notdef_contours(600), 600)}
    for c in chars:
        contours, ink = style.contours(c)
        shapes[glyph_name(c)] = (contours, style.advance(ink))

    fb = FontBuilder(UNITS_PER_EM, isTTF=not cff)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    metrics = {}
    if cff:
        charstrings = {}
        for name in order:
            contours, advance = shapes[name]
            pen = T2CharStringPen(advance, None)
            draw(pen, contours, reverse=False)  # PostScript: ink to the left of the path
            charstrings[name] = pen.getCharString()
        ps_name = family.replace(" ", "") + "-Regular"
        fb.setupCFF(ps_name, {"FullName": family, "FamilyName": family, "Weight": "Bold"},
                    charstrings, {})
        for name in order:
            bounds = charstrings[name].calcBounds(None)
            metrics[name] = (shapes[name][1], bounds[0] if bounds else 0)
    else:
        glyphs = {}
        for name in order:
            contours, _ = shapes[name]
            pen = TTGlyphPen(None)
            draw(pen, contours, reverse=True)  # TrueType: ink to the right of the path
            glyphs[name] = pen.glyph()
        fb.setupGlyf(glyphs)
        for name in order:
            g = glyphs[name]
            g.recalcBounds(fb.font["glyf"])
            metrics[name] = (shapes[name][1], getattr(g, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENDER, descent=DESCENDER, lineGap=LINE_GAP)
    fb.setupNameTable({
        "copyright": COPYRIGHT,
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"qvx: {family} Regular: 2024",
        "fullName": family,
        "psName": family.replace(" ", "") + "-Regular",
        "version": VERSION,
        "manufacturer": "qvx",
        "designer": "qvx",
        "description": "Display face of the demo lumox, drawn on a pixel grid.",
    })
    fb.setupOS2(
        version=4,
        achVendID=VENDOR,
        usWeightClass=700 if cff else 400,
        fsSelection=0x40 | 0x80,  # REGULAR, USE_TYPO_METRICS
        sTypoAscender=ASCENDER,
        sTypoDescender=DESCENDER,
        sTypoLineGap=LINE_GAP,
        usWinAscent=ASCENDER + LINE_GAP,
        usWinDescent=-DESCENDER,
        sxHeight=X_HEIGHT,
        sCapHeight=CAP_HEIGHT,
        fsType=0,
    )
    fb.setupPost(isFixedPitch=0, underlinePosition=-150, underlineThickness=70)
    if not cff:
        fb.setupMaxp()
    # Fixed dates, so the same bytes come out on every run.
    fb.font["head"].created = FONT_DATE
    fb.font["head"].modified = FONT_DATE
    fb.font.recalcTimestamp = False
    fb.font.save(path)


def check(path, family):
    font = TTFont(path)
    assert font["name"].getDebugName(1) == family, path
    cmap = font.getBestCmap()
    for cp in list(range(0x20, 0x7F)) + [0xA9, 0x2022, 0x2014, 0xE9]:
        assert cp in cmap, (path, hex(cp))
    print(f"{path}: {os.path.getsize(path)} bytes, {len(font.getGlyphOrder())} glyphs")


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    square = os.path.join(root, "assets", "square.otf")
    pixelary = os.path.join(root, "assets", "pixelary.ttf")
    build(square, "Square", Style(cell_w=110, cell_h=100, sub=2, bold_right=1, corner_cut=22,
                                  spacing=110), cff=True)
    build(pixelary, "Pixelary", Style(cell_w=100, cell_h=100, sub=1, bold_right=0, corner_cut=0,
                                      spacing=100), cff=False)
    check(square, "Square")
    check(pixelary, "Pixelary")


if __name__ == "__main__":
    main()
