#!/usr/bin/env bash
# Re-creates the music test fixtures (needs sox, lame and ImageMagick). The tests hold the
# expected figures: 440 Hz for 0.5 s at 24000 Hz stereo, 1000 Hz for 0.25 s at 8000 Hz mono,
# both sines at half scale (RMS 0.354, as `sox <wav> -n stats` reports for the sources).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
sox -n -r 24000 -c 2 -b 16 "$tmp/tone.wav" synth 0.5 sine 440 vol 0.5
lame --quiet -b 64 "$tmp/tone.wav" tone_440hz.mp3
sox -n -r 8000 -c 1 -b 16 tone_1000hz.wav synth 0.25 sine 1000 vol 0.5
convert -size 8x8 xc:red not_audio.jpg
