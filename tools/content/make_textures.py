#!/usr/bin/python3
"""Paints the demo's five JPEG textures procedurally (fixed seeds: the same bytes on every run).

- mirelo.jpg   1024 x 1024, tileable: marbled neon ink, a domain-warped fractal field. The
               mirelo and mirelo_env shaders warp it and use it as an environment.
- abstract.jpg 1024 x 1024, tileable: constructivist circles, arcs and bars over a dark wash.
- qvx.jpg      2048 x 1024: the group logo "qvx^lumox" in neon over a dark grid (title card).
- qvx1-tex.jpg 1024 x 1024, tileable: dark tech panels with bevels, traces and qvx stamps.
- qvx2-tex.jpg 1024 x 1024, tileable: a neon hexagon lattice with typographic rows.

The shaders sample them with a repeat sampler, so the tileable ones wrap seamlessly: noise is made
in the frequency domain (periodic by construction) and shapes near an edge are drawn again on the
opposite side. The logo uses assets/square.otf, so run make_fonts.py first.

Needs: apt install python3 python3-numpy python3-scipy python3-pil
Run from the repository root: /usr/bin/python3 tools/content/make_textures.py
"""

import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont
from scipy import ndimage

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "textures")
SQUARE_FONT = os.path.join(ROOT, "assets", "square.otf")
PIXEL_FONT = os.path.join(ROOT, "assets", "pixelary.ttf")


# ---------------------------------------------------------------------------------------------
# Building blocks


def periodic_noise(rng, h, w, beta, low=1.0, high=None):
    """Tileable fractal noise in about -1..1: white noise shaped by 1/f^beta in the frequency
    domain, optionally band-limited (cycles per image)."""
    white = rng.standard_normal((h, w))
    spec = np.fft.rfft2(white)
    fy = np.fft.fftfreq(h)[:, None] * h
    fx = np.fft.rfftfreq(w)[None, :] * w
    f = np.sqrt(fx * fx + fy * fy)
    gain = np.where(f >= low, 1.0 / np.maximum(f, 1e-6) ** beta, 0.0)
    if high is not None:
        gain *= np.exp(-((f / high) ** 2))
    field = np.fft.irfft2(spec * gain, s=(h, w))
    return field / (3.0 * field.std())


def warp(field, dx, dy):
    """Samples `field` at (x + dx, y + dy) with wrap-around, bilinear."""
    h, w = field.shape
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    return ndimage.map_coordinates(field, [yy + dy, xx + dx], order=1, mode="grid-wrap")


def cosine_palette(t, a, b, c, d):
    """a + b cos(2 pi (c t + d)), per channel; t is any array, result has a trailing axis 3."""
    t = t[..., None]
    return np.array(a) + np.array(b) * np.cos(2 * np.pi * (np.array(c) * t + np.array(d)))


def to_image(rgb):
    return Image.fromarray((np.clip(rgb, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8), "RGB")


def grain(rng, img, amount):
    a = np.asarray(img).astype(np.float64) / 255.0
    a += rng.standard_normal(a.shape[:2])[..., None] * amount
    return to_image(a)


def save(img, name, quality):
    path = os.path.join(OUT, name)
    img.save(path, "JPEG", quality=quality, optimize=True, progressive=False, subsampling=0)
    print(f"{path}: {img.size[0]}x{img.size[1]}, {os.path.getsize(path)} bytes")


def wrapped_offsets(w, h):
    """Offsets at which a shape is drawn again so that it continues across the tile's edges."""
    return [(ox, oy) for ox in (-w, 0, w) for oy in (-h, 0, h)]


def glow(layer, radii, gains):
    """Adds blurred copies of an RGB layer to itself: the halo of neon tubes."""
    base = np.asarray(layer).astype(np.float64) / 255.0
    out = base.copy()
    for r, g in zip(radii, gains):
        out += np.asarray(layer.filter(ImageFilter.GaussianBlur(r))).astype(np.float64) / 255.0 * g
    return out


# ---------------------------------------------------------------------------------------------
# The five textures


def make_mirelo():
    rng = np.random.default_rng(1101)
    n = 1024
    base = periodic_noise(rng, n, n, beta=1.6, low=1.0, high=180)
    wx = periodic_noise(rng, n, n, beta=2.0, low=1.0, high=40) * 140
    wy = periodic_noise(rng, n, n, beta=2.0, low=1.0, high=40) * 140
    f1 = warp(base, wx, wy)
    wx2 = periodic_noise(rng, n, n, beta=1.8, low=2.0, high=90) * 60
    f2 = warp(f1, wx2 + 0.4 * f1 * 80, wx2 * 0.5)
    # Veins: thin bright lines where the warped field crosses evenly spaced levels.
    bands = np.abs(np.sin(f2 * 9.0))
    veins = np.exp(-bands * 14.0)
    t = f2 * 0.55 + 0.5
    col = cosine_palette(t, (0.20, 0.10, 0.30), (0.25, 0.18, 0.30), (1.0, 1.0, 1.0),
                         (0.75, 0.55, 0.35))
    col *= 0.55 + 0.45 * (f1[..., None] * 0.5 + 0.5)
    hot = cosine_palette(f1 * 0.4 + 0.2, (0.6, 0.5, 0.6), (0.4, 0.4, 0.4), (1.0, 1.0, 1.0),
                         (0.0, 0.33, 0.67))
    col = col + veins[..., None] * hot * 0.9
    fine = periodic_noise(rng, n, n, beta=0.6, low=40.0)
    col *= 1.0 + 0.10 * fine[..., None]
    save(to_image(np.clip(col, 0.0, None) ** 1.05), "mirelo.jpg", 76)


def make_abstract():
    rng = np.random.default_rng(2202)
    n = 1024
    wash = periodic_noise(rng, n, n, beta=2.2, low=1.0, high=20)
    bg = cosine_palette(wash * 0.3 + 0.6, (0.07, 0.06, 0.10), (0.05, 0.04, 0.08),
                        (1.0, 1.0, 1.0), (0.0, 0.15, 0.3))
    img = to_image(bg)
    layer = Image.new("RGB", (n, n), (0, 0, 0))
    d = ImageDraw.Draw(layer)
    neon = [(255, 40, 170), (0, 230, 255), (255, 200, 40), (140, 80, 255), (40, 255, 140)]
    paper = [(230, 220, 200), (200, 60, 50), (30, 40, 90), (240, 180, 40)]

    solid = Image.new("RGB", (n, n), (0, 0, 0))
    ds = ImageDraw.Draw(solid)
    mask = Image.new("L", (n, n), 0)
    dm = ImageDraw.Draw(mask)
    for _ in range(16):  # flat discs and bars: the painted ground
        cx, cy = rng.uniform(0, n, 2)
        colour = paper[rng.integers(len(paper))]
        if rng.random() < 0.55:
            r = rng.uniform(40, 190)
            for ox, oy in wrapped_offsets(n, n):
                box = [cx + ox - r, cy + oy - r, cx + ox + r, cy + oy + r]
                ds.ellipse(box, fill=colour)
                dm.ellipse(box, fill=int(rng.uniform(120, 210)))
        else:
            length, width = rng.uniform(200, 700), rng.uniform(14, 60)
            angle = rng.choice([0.0, math.pi / 4, -math.pi / 4, math.pi / 2, 0.3, -1.1])
            ux, uy = math.cos(angle), math.sin(angle)
            pts = [(-length / 2, -width / 2), (length / 2, -width / 2), (length / 2, width / 2),
                   (-length / 2, width / 2)]
            for ox, oy in wrapped_offsets(n, n):
                poly = [(cx + ox + x * ux - y * uy, cy + oy + x * uy + y * ux) for x, y in pts]
                ds.polygon(poly, fill=colour)
                dm.polygon(poly, fill=int(rng.uniform(150, 230)))
    img = Image.composite(solid, img, mask)

    for _ in range(22):  # neon arcs and rings on top
        cx, cy = rng.uniform(0, n, 2)
        r = rng.uniform(30, 260)
        colour = neon[rng.integers(len(neon))]
        start = rng.uniform(0, 360)
        extent = rng.choice([90, 180, 270, 360])
        width = int(rng.integers(3, 9))
        for ox, oy in wrapped_offsets(n, n):
            d.arc([cx + ox - r, cy + oy - r, cx + ox + r, cy + oy + r], start, start + extent,
                  fill=colour, width=width)
    for _ in range(14):
        x0, y0 = rng.uniform(0, n, 2)
        angle = rng.uniform(0, math.pi)
        length = rng.uniform(120, 600)
        colour = neon[rng.integers(len(neon))]
        x1, y1 = x0 + math.cos(angle) * length, y0 + math.sin(angle) * length
        for ox, oy in wrapped_offsets(n, n):
            d.line([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy)], fill=colour, width=3)
    for _ in range(40):  # scattered dots
        cx, cy = rng.uniform(0, n, 2)
        r = rng.uniform(3, 12)
        colour = neon[rng.integers(len(neon))]
        for ox, oy in wrapped_offsets(n, n):
            d.ellipse([cx + ox - r, cy + oy - r, cx + ox + r, cy + oy + r], fill=colour)

    lit = glow(layer, [3, 12], [0.9, 0.6])
    ground = np.asarray(img).astype(np.float64) / 255.0
    canvas = ground * 0.85 + lit
    # Paper texture: fine fibres over everything.
    fibre = periodic_noise(rng, n, n, beta=0.9, low=60.0)
    canvas *= 1.0 + 0.08 * fibre[..., None]
    save(grain(rng, to_image(canvas), 0.006), "abstract.jpg", 80)


def make_qvx():
    rng = np.random.default_rng(3303)
    w, h = 2048, 1024
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    u, v = (xx - w / 2) / h, (yy - h / 2) / h
    # Deep violet vignette.
    r = np.sqrt(u * u + v * v)
    bg = np.stack([0.05 + 0.05 * np.exp(-r * 3), 0.02 + 0.02 * np.exp(-r * 4),
                   0.09 + 0.09 * np.exp(-r * 2.5)], axis=-1)
    # Perspective floor grid in the lower half.
    floor = v > 0.08
    z = 0.35 / np.maximum(v - 0.06, 1e-3)
    gx = np.abs(((u * z) * 2.0) % 1.0 - 0.5)
    gz = np.abs((z * 2.0) % 1.0 - 0.5)
    line = np.exp(-np.minimum(gx, gz) * 60.0 / np.maximum(z * 0.4, 0.5))
    fade = np.clip((v - 0.08) * 4.0, 0.0, 1.0)
    grid = np.where(floor, line * fade, 0.0)
    bg += grid[..., None] * np.array([0.9, 0.15, 0.75]) * 0.8
    # Sun disc with slits behind the logo.
    sun_r = np.sqrt((u) ** 2 + (v + 0.02) ** 2)
    sun = (sun_r < 0.30) & (v < 0.08)
    slits = np.sin((v + 0.02) * 90.0) > (0.9 - (v + 0.3) * 2.2)
    sun_col = np.stack([np.full_like(v, 1.0), 0.25 + (0.08 - v) * 1.6, 0.55 + 0.0 * v], axis=-1)
    bg = np.where((sun & ~slits)[..., None], bg * 0.3 + sun_col * 0.6, bg)
    bg += np.exp(-sun_r * 5.0)[..., None] * np.array([0.30, 0.05, 0.20])

    # The logo itself: neon tube letters with a white-hot core.
    layer = Image.new("RGB", (w, h), (0, 0, 0))
    d = ImageDraw.Draw(layer)
    font = ImageFont.truetype(SQUARE_FONT, 250)
    text = "qvx^lumox"
    bbox = d.textbbox((0, 0), text, font=font)
    tx = (w - (bbox[2] - bbox[0])) / 2 - bbox[0]
    ty = h * 0.36 - (bbox[3] - bbox[1]) / 2 - bbox[1]
    d.text((tx + 10, ty + 10), text, font=font, fill=(0, 180, 255))
    d.text((tx, ty), text, font=font, fill=(255, 40, 200))
    lit = glow(layer, [6, 24, 70], [1.0, 0.8, 0.6])
    core = Image.new("L", (w, h), 0)
    ImageDraw.Draw(core).text((tx, ty), text, font=font, fill=255)
    core = np.asarray(core.filter(ImageFilter.MinFilter(9))).astype(np.float64) / 255.0

    small = ImageFont.truetype(PIXEL_FONT, 44)
    caption = Image.new("RGB", (w, h), (0, 0, 0))
    dc = ImageDraw.Draw(caption)
    line_text = "\u2022 a realtime production by qvx \u2022"
    cb = dc.textbbox((0, 0), line_text, font=small)
    dc.text(((w - (cb[2] - cb[0])) / 2, h * 0.60), line_text, font=small, fill=(120, 240, 255))
    cap = glow(caption, [3, 10], [0.8, 0.5])

    img = bg + lit + core[..., None] * 0.6 + cap
    scan = 0.88 + 0.12 * (np.sin(yy * math.pi / 2.0) ** 2)
    img *= scan[..., None]
    save(grain(rng, to_image(img), 0.008), "qvx.jpg", 84)


def make_qvx1():
    rng = np.random.default_rng(4404)
    n = 1024
    cells = 8
    size = n // cells
    base = periodic_noise(rng, n, n, beta=1.4, low=2.0)
    metal = 0.10 + 0.035 * base
    brushed = periodic_noise(rng, n, n, beta=0.5, low=30.0)
    brushed = ndimage.uniform_filter1d(brushed, 25, axis=1, mode="wrap")
    metal += 0.03 * brushed
    img = np.stack([metal * 0.9, metal * 0.95, metal * 1.15], axis=-1)

    yy, xx = np.mgrid[0:n, 0:n]
    # Panels: some cells merge into double-width plates; bevels light the top-left edges.
    shade = np.zeros((n, n))
    for cy in range(cells):
        x = 0
        while x < cells:
            span = 2 if (rng.random() < 0.3 and x + 1 < cells) else 1
            x0, y0 = x * size, cy * size
            x1, y1 = x0 + span * size, y0 + size
            inset = 6
            sel = (xx >= x0 + inset) & (xx < x1 - inset) & (yy >= y0 + inset) & (yy < y1 - inset)
            shade[sel] += rng.uniform(-0.02, 0.03)
            top = (yy >= y0 + inset) & (yy < y0 + inset + 3) & (xx >= x0 + inset) & (xx < x1 - inset)
            left = (xx >= x0 + inset) & (xx < x0 + inset + 3) & (yy >= y0 + inset) & (yy < y1 - inset)
            bottom = (yy >= y1 - inset - 3) & (yy < y1 - inset) & (xx >= x0 + inset) & (xx < x1 - inset)
            right = (xx >= x1 - inset - 3) & (xx < x1 - inset) & (yy >= y0 + inset) & (yy < y1 - inset)
            shade[top | left] += 0.10
            shade[bottom | right] -= 0.06
            x += span
    seams = ((xx % size) < 3) | ((yy % size) < 3)
    shade[seams] -= 0.07
    img += shade[..., None]

    # Rivets in the panel corners.
    for cy in range(cells):
        for cx in range(cells):
            for ox, oy in ((14, 14), (size - 14, 14), (14, size - 14), (size - 14, size - 14)):
                px, py = cx * size + ox, cy * size + oy
                r2 = (xx - px) ** 2 + (yy - py) ** 2
                bump = np.clip(1.0 - r2 / 20.0, 0.0, 1.0)
                img += bump[..., None] * np.array([0.22, 0.22, 0.25])

    # Circuit traces with glowing pads, and the group's stamp on some plates.
    layer = Image.new("RGB", (n, n), (0, 0, 0))
    d = ImageDraw.Draw(layer)
    colours = [(0, 220, 255), (255, 50, 180), (255, 180, 40)]
    for _ in range(30):
        x, y = rng.integers(0, n // 16, 2) * 16
        colour = colours[rng.integers(len(colours))]
        pts = [(x, y)]
        heading = int(rng.integers(0, 4)) * 2  # start along an axis
        for _ in range(rng.integers(3, 7)):
            # Printed-circuit style: runs along the axes, with short 45-degree bends between.
            heading = (heading + int(rng.choice([-1, 1]))) % 8  # axis and diagonal alternate
            step = int(rng.integers(2, 9)) * 16 if heading % 2 == 0 else 32
            dx = round(math.cos(heading * math.pi / 4))
            dy = round(math.sin(heading * math.pi / 4))
            x, y = x + dx * step, y + dy * step
            pts.append((x, y))
        for ox, oy in wrapped_offsets(n, n):
            d.line([(px + ox, py + oy) for px, py in pts], fill=colour, width=2, joint="curve")
            ex, ey = pts[-1]
            d.ellipse([ex + ox - 5, ey + oy - 5, ex + ox + 5, ey + oy + 5], outline=colour, width=2)
            sx0, sy0 = pts[0]
            d.rectangle([sx0 + ox - 3, sy0 + oy - 3, sx0 + ox + 3, sy0 + oy + 3], fill=colour)
    stamp_font = ImageFont.truetype(PIXEL_FONT, 26)
    for cell in rng.permutation(cells * cells)[:9]:
        cx, cy = cell % cells, cell // cells
        label = ["QVX", "qvx^lumox", "LX-07", "QVX//2", "lumox"][rng.integers(5)]
        for ox, oy in wrapped_offsets(n, n):
            d.text((cx * size + 18 + ox, cy * size + size - 48 + oy), label, font=stamp_font,
                   fill=(255, 200, 60))
    lit = glow(layer, [2, 7], [0.7, 0.5])
    img = img + lit * 0.9
    save(grain(rng, to_image(img), 0.006), "qvx1-tex.jpg", 85)


def make_qvx2():
    rng = np.random.default_rng(5505)
    n = 1024
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64)
    # Flat-topped hexagons: the lattice repeats every 1 x sqrt(3) units, so whole periods across
    # the square keep it tileable (8 across, 5 down: slightly squashed, not visibly).
    root3 = math.sqrt(3.0)
    px = xx / n * 8.0
    py = yy / n * 5.0 * root3
    a = np.stack([px % 1.0 - 0.5, py % root3 - root3 / 2], axis=-1)
    b = np.stack([(px - 0.5) % 1.0 - 0.5, (py - root3 / 2) % root3 - root3 / 2], axis=-1)
    use_a = (a ** 2).sum(-1) < (b ** 2).sum(-1)
    g = np.where(use_a[..., None], a, b)
    centre = np.stack([px, py], axis=-1) - g
    edge = 0.5 - np.maximum(np.abs(g[..., 0]) * 0.5 + np.abs(g[..., 1]) * root3 / 2,
                            np.abs(g[..., 0]))
    cell_x = np.round(centre[..., 0] * 2.0) % 16
    cell_y = np.round(centre[..., 1] / root3 * 2.0) % 10
    hue = (np.sin((cell_x * 7.0 + cell_y * 13.0 + 1.0) * 12.9898) * 43758.5453) % 1.0
    line = np.exp(-np.maximum(edge, 0.0) * 60.0)
    fill = cosine_palette(hue, (0.06, 0.05, 0.10), (0.05, 0.04, 0.09), (1.0, 1.0, 1.0),
                          (0.0, 0.3, 0.6))
    lit_cells = hue > 0.82
    fill = np.where(lit_cells[..., None], fill + np.array([0.35, 0.05, 0.30]) * 0.6, fill)
    neon = cosine_palette(hue * 0.3 + yy / n, (0.5, 0.5, 0.5), (0.5, 0.5, 0.5),
                          (1.0, 1.0, 1.0), (0.55, 0.75, 0.95))
    img = fill + line[..., None] * neon * 0.9

    # Rows of the group's name. Each row repeats a whole number of times across the width, so it
    # continues over the seam.
    layer = Image.new("RGB", (n, n), (0, 0, 0))
    d = ImageDraw.Draw(layer)
    font = ImageFont.truetype(SQUARE_FONT, 46)
    word = "qvx^lumox \u2022 "
    repeats = max(1, round(n / d.textlength(word, font=font)))
    step = n / repeats
    for k, row in enumerate(range(0, n, 128)):
        shift = (k * 97) % int(step)
        colour = [(255, 60, 190), (60, 220, 255)][k % 2]
        for i in range(-1, repeats + 1):
            d.text((i * step - shift, row + 40), word, font=font, fill=colour)
    text_glow = glow(layer, [3, 10], [0.7, 0.5])
    veil = 1.0 - 0.5 * np.clip(text_glow.max(axis=-1, keepdims=True), 0.0, 1.0)
    img = img * veil + text_glow * 0.6
    save(grain(rng, to_image(img), 0.006), "qvx2-tex.jpg", 84)


def main():
    os.makedirs(OUT, exist_ok=True)
    make_mirelo()
    make_abstract()
    make_qvx()
    make_qvx1()
    make_qvx2()


if __name__ == "__main__":
    main()
