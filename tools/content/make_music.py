#!/usr/bin/python3
"""Synthesises the demo's soundtrack, assets/dark.mp3: dark electronic, 120 BPM, D minor.

Everything is made here from oscillators and noise (numpy), filtered and reverberated with
scipy, written as a 16-bit WAV and encoded with lame as 128 kbit/s CBR, 44.1 kHz stereo. The
random generators have fixed seeds, so the same WAV comes out on every run.

The scene's phases follow the sections below (SECTIONS); assets/scene.yml uses these times and
tests/scene_asset_test.cpp reads TRACK_SECONDS from this file.

Needs: apt install python3 python3-numpy python3-scipy lame
Run from the repository root: /usr/bin/python3 tools/content/make_music.py
"""

import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
from scipy import signal

SR = 44100
BPM = 120.0
BEAT = 60.0 / BPM          # 0.5 s
BAR = 4 * BEAT             # 2 s
TRACK_SECONDS = 228.0      # 112 bars of music and a 4 s tail

# Section boundaries in seconds (all on bar lines); the visual phases start on them.
SECTIONS = [
    ("intro", 0.0, 16.0),       # drone and wind, the filter closed
    ("awaken", 16.0, 32.0),     # sub pulse, soft hats, a faint arpeggio
    ("build", 32.0, 64.0),      # the kick arrives, rolling bass
    ("drive", 64.0, 96.0),      # full groove: claps, open hats, arpeggio up front
    ("break", 96.0, 128.0),     # no drums: pads swell, the lead sings, a riser at the end
    ("peak", 128.0, 176.0),     # everything, with the lead on top
    ("descent", 176.0, 208.0),  # drums thin out, the bass falls away
    ("outro", 208.0, 228.0),    # pads and drone fade to silence
]

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "dark.mp3")
N = int(TRACK_SECONDS * SR)

# i - VI - iv - V in D minor, two bars each; MIDI note numbers of the chord tones.
CHORDS = [
    [50, 53, 57, 62],   # Dm
    [46, 50, 53, 58],   # Bb
    [43, 50, 55, 58],   # Gm
    [45, 52, 57, 61],   # A
]
CHORD_SECONDS = 2 * BAR
# Lead melody over one 8-bar cycle: (start beat, length in beats, MIDI note).
MELODY = [(0, 3, 74), (3, 1, 72), (4, 4, 69), (8, 2, 70), (10, 2, 69), (12, 4, 65),
          (16, 3, 67), (19, 1, 69), (20, 4, 70), (24, 2, 69), (26, 2, 67), (28, 4, 73)]


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def section_level(name_levels, t):
    """Piecewise-constant level per section, smoothed over 1 s so changes do not click."""
    levels = np.zeros_like(t)
    for name, start, end in SECTIONS:
        levels[(t >= start) & (t < end)] = name_levels.get(name, 0.0)
    # A moving average over 1 s, from a running sum (a direct convolution would take minutes).
    k = int(SR * 1.0)
    padded = np.concatenate([np.full(k // 2, levels[0]), levels, np.full(k - k // 2, levels[-1])])
    run = np.concatenate([[0.0], np.cumsum(padded)])
    return (run[k:k + len(levels)] - run[:len(levels)]) / k


def chord_at(seconds):
    return CHORDS[int(seconds // CHORD_SECONDS) % len(CHORDS)]


def saw(freq, n, phase0=0.0):
    """Band-limited sawtooth (PolyBLEP), -1..1."""
    dt = freq / SR
    phase = (phase0 + dt * np.arange(n)) % 1.0
    y = 2.0 * phase - 1.0
    lo = phase < dt
    x = phase[lo] / dt
    y[lo] -= x + x - x * x - 1.0
    hi = phase > 1.0 - dt
    x = (phase[hi] - 1.0) / dt
    y[hi] -= x * x + x + x + 1.0
    return y


def lowpass(x, cutoff, order=2):
    sos = signal.butter(order, min(cutoff, SR * 0.45), "low", fs=SR, output="sos")
    return signal.sosfilt(sos, x)


def bandpass(x, lo, hi, order=2):
    sos = signal.butter(order, [lo, min(hi, SR * 0.45)], "band", fs=SR, output="sos")
    return signal.sosfilt(sos, x)


def highpass(x, cutoff, order=2):
    sos = signal.butter(order, cutoff, "high", fs=SR, output="sos")
    return signal.sosfilt(sos, x)


def swept_lowpass(x, cutoff_of_t, block=1024):
    """Lowpass whose cutoff follows cutoff_of_t (Hz per sample), updated every block."""
    out = np.zeros_like(x)
    zi = None
    for start in range(0, len(x), block):
        fc = float(np.clip(cutoff_of_t[start], 40.0, SR * 0.45))
        sos = signal.butter(2, fc, "low", fs=SR, output="sos")
        if zi is None:
            zi = np.zeros((sos.shape[0], 2))
        out[start:start + block], zi = signal.sosfilt(sos, x[start:start + block], zi=zi)
    return out


def place(bus, sound, at_seconds, gain=1.0):
    i = int(round(at_seconds * SR))
    if i >= len(bus):
        return
    n = min(len(sound), len(bus) - i)
    bus[i:i + n] += sound[:n] * gain


# ---------------------------------------------------------------------------------------------
# Instruments (each returns a mono array)


def kick():
    n = int(0.45 * SR)
    t = np.arange(n) / SR
    freq = 44.0 + 120.0 * np.exp(-t * 32.0)
    phase = 2 * np.pi * np.cumsum(freq) / SR
    body = np.sin(phase) * np.exp(-t * 6.5)
    click = np.exp(-t * 400.0) * 0.6
    return np.tanh((body + click) * 1.6)


def clap(rng):
    n = int(0.35 * SR)
    t = np.arange(n) / SR
    noise = bandpass(rng.standard_normal(n), 900.0, 5000.0)
    # Three quick bursts, as hands never meet at once.
    env = np.zeros(n)
    for d in (0.0, 0.011, 0.023):
        env += np.where(t >= d, np.exp(-(t - d) * 60.0), 0.0) * 0.5
    env += np.exp(-t * 14.0) * 0.6
    body = np.sin(2 * np.pi * 185.0 * t) * np.exp(-t * 30.0) * 0.4
    return noise / (np.abs(noise).max() + 1e-9) * env + body


def hat(rng, open_hat):
    n = int((0.25 if open_hat else 0.06) * SR)
    t = np.arange(n) / SR
    noise = highpass(rng.standard_normal(n), 7000.0, order=4)
    env = np.exp(-t * (14.0 if open_hat else 75.0))
    return noise / (np.abs(noise).max() + 1e-9) * env


def bass_note(freq, length, brightness):
    n = int(length * SR)
    t = np.arange(n) / SR
    x = saw(freq, n) * 0.6 + np.sin(2 * np.pi * freq * t) * 0.6
    dark = lowpass(x, freq * 2.0)
    bright = lowpass(x, 300.0 + 2200.0 * brightness)
    env_filter = np.exp(-t * 28.0)
    y = dark + (bright - dark) * env_filter
    amp = np.minimum(t / 0.004, 1.0) * np.exp(-t * 7.0)
    return y * amp


def pluck(freq, length):
    n = int(length * SR)
    t = np.arange(n) / SR
    # Square from two saws; odd harmonics give the hollow, glassy tone.
    x = saw(freq, n) - saw(freq, n, 0.5)
    x = lowpass(x, 3500.0)
    return x * np.minimum(t / 0.003, 1.0) * np.exp(-t * 11.0) * 0.5


def pad_voice(freq, n, detune_cents, cutoff):
    out = np.zeros(n)
    for c in detune_cents:
        f = freq * 2.0 ** (c / 1200.0)
        out += saw(f, n, phase0=(c * 0.137) % 1.0)
    return lowpass(out / len(detune_cents), cutoff, order=2)


def lead_note(freq, length):
    n = int(length * SR)
    t = np.arange(n) / SR
    vibrato = 1.0 + 0.006 * np.sin(2 * np.pi * 5.2 * t) * np.minimum(t / 0.6, 1.0)
    phase = np.cumsum(freq * vibrato) / SR
    x = 2.0 * (phase % 1.0) - 1.0  # a touch of aliasing-free smoothing follows
    x = lowpass(x, 2600.0, order=2)
    x += np.sin(2 * np.pi * phase) * 0.5
    attack = np.minimum(t / 0.08, 1.0)
    release = np.clip((length - t) / 0.25, 0.0, 1.0)
    return x * attack * release * 0.35


def impact(rng):
    n = int(3.0 * SR)
    t = np.arange(n) / SR
    noise = lowpass(rng.standard_normal(n), 3000.0) * np.exp(-t * 1.6)
    boom = np.sin(2 * np.pi * (38.0 + 40.0 * np.exp(-t * 8.0)) * t) * np.exp(-t * 2.2)
    return noise * 0.25 + boom * 0.8


def riser(rng, seconds):
    n = int(seconds * SR)
    t = np.arange(n) / SR
    x = rng.standard_normal(n)
    cutoff = 200.0 * (40.0 ** (t / seconds))
    y = swept_lowpass(x, cutoff)
    return y * (t / seconds) ** 2 * 0.5


def reverb_ir(rng, seconds, decay):
    n = int(seconds * SR)
    t = np.arange(n) / SR
    ir = rng.standard_normal((2, n)) * np.exp(-t * decay)
    ir[:, : int(0.012 * SR)] = 0.0  # pre-delay
    ir = np.stack([lowpass(ir[0], 6000.0), lowpass(ir[1], 5000.0)])
    return ir / np.sqrt((ir ** 2).sum(axis=1, keepdims=True))


# ---------------------------------------------------------------------------------------------


def compose():
    rng = np.random.default_rng(2468)
    t = np.arange(N) / SR
    drums = np.zeros(N)
    hats = np.zeros(N)
    bass = np.zeros(N)
    arp = np.zeros(N)
    lead = np.zeros(N)
    fx = np.zeros(N)

    kick_on = {"build", "drive", "peak"}
    clap_on = {"drive", "peak"}
    hat_level = {"awaken": 0.25, "build": 0.5, "drive": 0.8, "peak": 0.9, "descent": 0.5}
    bass_on = {"build", "drive", "peak", "descent"}
    arp_level = {"awaken": 0.25, "build": 0.45, "drive": 0.8, "break": 0.4, "peak": 0.8,
                 "descent": 0.5}

    k = kick()
    claps = [clap(rng) for _ in range(4)]
    closed = [hat(rng, False) for _ in range(8)]
    opened = [hat(rng, True) for _ in range(4)]
    kick_times = []

    for name, start, end in SECTIONS:
        beats = int(round((end - start) / BEAT))
        for b in range(beats):
            at = start + b * BEAT
            bar_pos = b % 4
            # The last bar before the break and before the peak drops the kick for a breath.
            last_bar = at >= end - BAR
            if name in kick_on and not (last_bar and name in {"drive"}):
                place(drums, k, at, 0.9)
                kick_times.append(at)
            if name == "descent" and at < start + 16.0:
                place(drums, k, at, 0.7)
                kick_times.append(at)
            if name in clap_on and bar_pos in (1, 3):
                place(drums, claps[b % 4], at, 0.45)
            level = hat_level.get(name, 0.0)
            if level:
                for s in range(4):
                    accent = 1.0 if s == 2 else 0.45
                    place(hats, closed[(b * 4 + s) % 8], at + s * BEAT / 4, 0.2 * level * accent)
                if name in {"drive", "peak"}:
                    place(hats, opened[b % 4], at + BEAT / 2, 0.16 * level)
            # Rolling bass: the three sixteenths after each kick.
            if name in bass_on and not (name == "descent" and at >= start + 24.0):
                chord = chord_at(at)
                root = midi_hz(chord[0] - 12)
                brightness = {"build": 0.3, "drive": 0.6, "peak": 0.9, "descent": 0.4}[name]
                if name == "build":
                    brightness = 0.15 + 0.5 * (at - start) / (end - start)
                for s in (1, 2, 3):
                    f = root * (2.0 if s == 3 and b % 2 else 1.0)
                    place(bass, bass_note(f, BEAT / 4 * 0.95, brightness), at + s * BEAT / 4, 0.55)
            # Arpeggio: chord tones up and down in sixteenths, an octave up.
            level = arp_level.get(name, 0.0)
            if level:
                chord = chord_at(at)
                order = [0, 1, 2, 3, 2, 1, 3, 2]
                for s in range(4):
                    note = chord[order[(b * 4 + s) % 8]] + 12
                    place(arp, pluck(midi_hz(note), 0.3), at + s * BEAT / 4, 0.22 * level)
        if name in {"break", "peak"}:
            cycle_beats = 32
            for c0 in range(0, beats, cycle_beats):
                for (sb, lb, note) in MELODY:
                    if c0 + sb + lb > beats:
                        continue
                    at = start + (c0 + sb) * BEAT
                    place(lead, lead_note(midi_hz(note), lb * BEAT), at, 1.0)
        if name in {"build", "drive", "break", "peak", "outro"}:
            place(fx, impact(rng), start, 0.6)
    for boundary in (32.0, 64.0, 128.0):
        length = 8.0 if boundary == 128.0 else 4.0
        place(fx, riser(rng, length), boundary - length, 0.5)

    # Pads: the chords, slow swells, a lowpass that opens over the first minute.
    pad = np.zeros(N)
    chord_n = int(CHORD_SECONDS * SR)
    fade_n = int(0.8 * SR)
    for ci, start in enumerate(np.arange(0.0, TRACK_SECONDS, CHORD_SECONDS)):
        chord = chord_at(start)
        n = min(chord_n + fade_n, N - int(start * SR))
        if n <= 0:
            continue
        voices = np.zeros(n)
        for m in chord:
            voices += pad_voice(midi_hz(m - 12), n, (-11.0, 0.0, 9.0), 2400.0)
        tt = np.arange(n) / SR
        env = np.minimum(tt / 0.8, 1.0) * np.clip((n / SR - tt) / 0.8, 0.0, 1.0)
        place(pad, voices * env * 0.18, start)
    pad_cutoff = 250.0 + 2600.0 * np.clip(t / 60.0, 0.0, 1.0) ** 2
    pad_cutoff *= np.where((t >= 96.0) & (t < 128.0), 1.3, 1.0)
    pad = swept_lowpass(pad, pad_cutoff)
    pad_level = section_level({"intro": 0.7, "awaken": 0.8, "build": 0.6, "drive": 0.5,
                               "break": 1.2, "peak": 0.7, "descent": 0.8, "outro": 0.9}, t)
    pad *= pad_level

    # Drone: D under everything, strongest at the edges of the track.
    drone = (np.sin(2 * np.pi * midi_hz(26) * t) * 0.5 + np.sin(2 * np.pi * midi_hz(33) * t) * 0.2
             + lowpass(saw(midi_hz(38), N), 300.0) * 0.25)
    drone *= 0.22 * section_level({"intro": 1.0, "awaken": 0.8, "build": 0.4, "break": 0.7,
                                   "descent": 0.6, "outro": 1.0}, t)
    drone *= 1.0 + 0.25 * np.sin(2 * np.pi * t / 7.0)
    wind = bandpass(rng.standard_normal(N), 300.0, 2500.0)
    wind *= 0.05 * section_level({"intro": 1.0, "awaken": 0.6, "break": 0.5, "outro": 0.8}, t)
    wind *= 0.6 + 0.4 * np.sin(2 * np.pi * t / 11.0)

    # Sidechain: pads, bass and drone duck under every kick, the pump of the genre.
    duck = np.ones(N)
    dn = int(0.4 * SR)
    shape = 1.0 - 0.65 * np.exp(-np.arange(dn) / SR * 9.0)
    for at in kick_times:
        i = int(at * SR)
        m = min(dn, N - i)
        duck[i:i + m] = np.minimum(duck[i:i + m], shape[:m])

    # Ping-pong delay on the arpeggio (dotted eighth), left and right alternating.
    delay = int(0.75 * BEAT * SR)
    arp_l = arp.copy()
    arp_r = arp.copy()
    echo = arp.copy()
    for tap in range(1, 5):
        echo = np.concatenate([np.zeros(delay), echo[:-delay]]) * 0.5
        echo = lowpass(echo, 4000.0)
        if tap % 2:
            arp_r += echo
        else:
            arp_l += echo

    # Shelf: the descent and outro darken the arpeggio and fade the whole thing.
    master_fade = np.clip((TRACK_SECONDS - 2.0 - t) / 18.0, 0.0, 1.0) ** 1.5

    dry_l = drums + hats * 0.9 + bass * duck + pad * duck * 0.9 + arp_l + lead * 0.8 + drone * duck + wind + fx
    dry_r = drums + hats * 1.1 + bass * duck + pad * duck * 1.1 + arp_r + lead * 0.9 + drone * duck + wind * 0.8 + fx

    send_l = pad * duck * 0.6 + arp_l * 0.5 + lead * 0.7 + fx * 0.6 + hats * 0.15
    send_r = pad * duck * 0.6 + arp_r * 0.5 + lead * 0.6 + fx * 0.6 + hats * 0.15
    ir = reverb_ir(rng, 3.2, 1.6)
    wet_l = signal.fftconvolve(send_l, ir[0])[:N]
    wet_r = signal.fftconvolve(send_r, ir[1])[:N]

    left = (dry_l + wet_l * 0.35) * master_fade
    right = (dry_r + wet_r * 0.35) * master_fade
    # Keep the lows centred and clean: everything under 120 Hz in mono.
    low = lowpass((left + right) * 0.5, 120.0)
    left = left - lowpass(left, 120.0) + low
    right = right - lowpass(right, 120.0) + low

    # No DC and no subsonic rumble: they only eat headroom.
    stereo = np.stack([highpass(left, 25.0), highpass(right, 25.0)], axis=1)
    stereo /= np.abs(stereo).max() + 1e-9
    stereo = np.tanh(stereo * 1.3) / np.tanh(1.3) * 0.93  # gentle glue, peaks at -0.6 dB
    return stereo


def write_wav(path, stereo):
    pcm = np.clip(np.round(stereo * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


def main():
    stereo = compose()
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "dark.wav")
        write_wav(wav, stereo)
        if "--wav" in sys.argv:
            write_wav(sys.argv[sys.argv.index("--wav") + 1], stereo)
        subprocess.run(["lame", "--quiet", "-b", "128", "--cbr", "-q", "2", "--noreplaygain",
                        "-m", "j", "--resample", "44.1", wav, OUT], check=True)
    print(f"{OUT}: {os.path.getsize(OUT)} bytes, {TRACK_SECONDS} s")


if __name__ == "__main__":
    main()
