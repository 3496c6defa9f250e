#!/usr/bin/python3
"""How closely the demo's picture follows its music, phase by phase.

Exports the shipped demo small into a temporary folder (or reads a PNG folder an export made
with the same --fps), and for every phase of assets/scene.yml prints one row: how many of its
beats carry a kick, the correlation of the picture's brightness and change with the music's
onsets, loudness and kick (best of lags 0-3 frames, the picture after the music), the same
against a plain pulse at the scene's tempo as a control, how much the picture changes from frame
to frame, and that change at full size against 1/8 size (grain and other pixel-sized noise
inflate the first, not the second). Then the grain on the void's near-black frame.

    tools/music_picture_table.py [--lumox build/bin/lumox] [--levels build/bin/music_levels]
                                 [--res 72] [--fps 15] [--frames DIR] [--markdown]

The music's values come from the program's own analysis (music_levels prints them); the frames
are read through ffmpeg. Needs numpy (Debian's python3-numpy) and ffmpeg.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAGS = range(0, 4)
# A beat carries a kick when the kick bands' level rises this much across it (9 dB).
KICK_RISE = 0.15
MUSIC_STEP = 0.005


def scene_timing(path):
    """The phases (name, start, duration) and the tempo (bpm, beat_offset) of a scene file."""
    text = open(path, encoding="utf-8").read()
    bpm = float(re.search(r"^bpm:\s*([-\d.]+)", text, re.M).group(1))
    offset_match = re.search(r"^beat_offset:\s*([-\d.]+)", text, re.M)
    offset = float(offset_match.group(1)) if offset_match else 0.0
    phases = []
    body = text[text.index("\nphases:"):]
    for block in re.split(r"\n  - name:", body)[1:]:
        name = block.split("\n", 1)[0].strip().strip('"')
        start = float(re.search(r"\n\s+start:\s*([-\d.]+)", block).group(1))
        duration = float(re.search(r"\n\s+duration:\s*([-\d.]+)", block).group(1))
        phases.append((name, start, duration))
    return phases, bpm, offset


def export_frames(lumox, res, fps, folder):
    subprocess.run([lumox, "--export", folder + "/", "--res", str(res), "--fps", str(fps)], check=True)


def read_frames(folder):
    """Demo frame numbers and the frames' luma (BT.709 weights on the encoded values, 0-255)."""
    names = sorted(glob.glob(os.path.join(folder, "frame_*.png")))
    if not names:
        sys.exit(f"no frame_*.png in {folder}")
    numbers = np.array([int(re.search(r"frame_(\d+)\.png$", n).group(1)) for n in names])
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", names[0]],
                           check=True, capture_output=True, text=True).stdout.strip().split(",")
    width, height = int(probe[0]), int(probe[1])
    if not np.array_equal(numbers, np.arange(numbers[0], numbers[0] + len(numbers))):
        sys.exit(f"the frames in {folder} are not consecutive")
    raw = subprocess.run(["ffmpeg", "-v", "error", "-start_number", str(numbers[0]), "-i",
                          os.path.join(folder, "frame_%06d.png"), "-f", "rawvideo", "-pix_fmt", "rgb24",
                          "-"], check=True, capture_output=True).stdout
    rgb = np.frombuffer(raw, np.uint8).reshape(len(names), height, width, 3).astype(np.float32)
    return numbers, rgb @ np.array([0.2126, 0.7152, 0.0722], np.float32)


def music_track(levels, end):
    """The analysis every 5 ms over [0, end): times and loudness, onset, kick and kick onset."""
    out = subprocess.run([levels, "0", f"{end:.3f}", f"{MUSIC_STEP}"], check=True, capture_output=True,
                         text=True).stdout
    rows = np.array([[float(v) for v in line.split()] for line in out.splitlines()])
    return rows[:, 0], {"loudness": rows[:, 1], "onset": rows[:, 2], "kick": rows[:, 3], "kick onset": rows[:, 4]}


def beats_with_a_kick(t, track, beat_times):
    """Whether the kick bands' level jumps by KICK_RISE across each beat (within 80 ms either side)."""
    kick = track["kick"]
    hits = []
    for b in beat_times:
        before = kick[(t >= b - 0.08) & (t < b)]
        after = kick[(t >= b) & (t <= b + 0.08)]
        hits.append(len(before) > 0 and len(after) > 0 and after.max() - before.min() >= KICK_RISE)
    return np.array(hits)


def best_correlation(picture, music):
    """The largest correlation of picture[n + lag] with music[n] over the lags (0 if either is flat)."""
    best = 0.0
    for lag in LAGS:
        a = picture[lag:]
        b = music[:len(music) - lag]
        if len(a) < 8 or np.std(a) < 1e-6 or np.std(b) < 1e-6:
            continue
        best = max(best, float(np.corrcoef(a, b)[0, 1]))
    return best


def downscale(frames, factor):
    n, h, w = frames.shape
    h8, w8 = h // factor * factor, w // factor * factor
    return frames[:, :h8, :w8].reshape(n, h8 // factor, factor, w8 // factor, factor).mean(axis=(2, 4))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lumox", default=os.path.join(ROOT, "build/bin/lumox"))
    parser.add_argument("--levels", default=os.path.join(ROOT, "build/bin/music_levels"))
    parser.add_argument("--scene", default=os.path.join(ROOT, "assets/scene.yml"))
    parser.add_argument("--res", type=int, default=72)
    parser.add_argument("--fps", type=float, default=15.0)
    parser.add_argument("--frames", help="a folder an earlier export wrote (then nothing is exported)")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args()

    if args.frames is None:
        with tempfile.TemporaryDirectory(prefix="lumox-table-") as folder:
            export_frames(args.lumox, args.res, args.fps, folder)
            numbers, luma = read_frames(folder)
    else:
        numbers, luma = read_frames(args.frames)
    times = numbers / args.fps
    phases, bpm, offset = scene_timing(args.scene)
    music_t, track = music_track(args.levels, times[-1] + 1.0)
    # Each frame reads the analysis at its own time, as the picture does.
    music = {name: np.interp(times, music_t, values) for name, values in track.items()}
    # The control: a pulse on every beat of the scene's tempo, falling away like a struck drum.
    beats = (times - offset) * bpm / 60.0
    pulse = np.exp(-4.0 * (beats - np.floor(beats)))

    brightness = luma.mean(axis=(1, 2))
    change = np.concatenate([[0.0], np.abs(np.diff(luma, axis=0)).mean(axis=(1, 2))])
    small = downscale(luma, 8)
    small_change = np.concatenate([[0.0], np.abs(np.diff(small, axis=0)).mean(axis=(1, 2))])

    header = ("phase", "kick beats", "r music", "best of", "r pulse", "change", "full/(1/8)")
    rows = []
    for name, start, duration in phases:
        inside = (times >= start) & (times < start + duration)
        # The first frame's change reaches back into the phase before.
        inside[np.argmax(inside)] = False
        if inside.sum() < 8:
            continue
        beat_times = offset + np.arange(np.ceil((start - offset) * bpm / 60.0),
                                        (start + duration - offset) * bpm / 60.0) * 60.0 / bpm
        kick_share = f"{100.0 * np.mean(beats_with_a_kick(music_t, track, beat_times)):.0f} %"
        best = (0.0, "-")
        for picture_name, picture in (("brightness", brightness), ("change", change)):
            for music_name in ("onset", "loudness", "kick", "kick onset"):
                r = best_correlation(picture[inside], music[music_name][inside])
                if r > best[0]:
                    best = (r, f"{picture_name} ~ {music_name}")
        control = max(best_correlation(brightness[inside], pulse[inside]),
                      best_correlation(change[inside], pulse[inside]))
        ratio = change[inside].mean() / max(small_change[inside].mean(), 1e-6)
        rows.append((name, kick_share, f"{best[0]:.2f}", best[1], f"{control:.2f}",
                     f"{change[inside].mean():.2f}", f"{ratio:.1f}"))

    black = luma[np.argmin(np.abs(times - 0.4))]
    if args.markdown:
        print("| " + " | ".join(header) + " |")
        print("| " + " | ".join("---" for _ in header) + " |")
        for row in rows:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
        for row in [header] + rows:
            print("  ".join(str(v).ljust(w) for v, w in zip(row, widths)))
    print(f"\n{len(times)} frames at {luma.shape[2]} x {luma.shape[1]}, {args.fps:g} fps; "
          f"change: mean |luma difference| per frame on 0-255; r: best of lags 0-3 frames.")
    # The void's near-black frame: its faint glow is smooth, so what departs from each pixel's
    # 3 x 3 neighbourhood is the grain.
    padded = np.pad(black, 1, mode="edge")
    local = sum(padded[y:y + black.shape[0], x:x + black.shape[1]] for y in range(3) for x in range(3)) / 9.0
    grain = np.abs(black - local)
    print(f"near-black frame at 0.4 s: mean {black.mean():.2f}, spread (max - min) {black.max() - black.min():.0f}, "
          f"pixels at 0: {100.0 * np.mean(black == 0):.0f} %; departure from the 3 x 3 neighbourhood: "
          f"mean {grain.mean():.2f}, largest {grain.max():.1f}")


if __name__ == "__main__":
    main()
