#!/usr/bin/env bash
# Makes the program's sound files: the numbered voice prompts 1..20 in Russian and English
# and the two signal tones. Run by hand when the sounds change; the results are committed,
# so neither the build nor the tests need these tools.
#
#   Sound/Ru/N.mp3    Russian prompt N   (the Russian sound folder "Sound/Ru/" + N + ".mp3")
#   Sound/Ru/enN.mp3  English prompt N   (the English sound folder "Sound/Ru/en" + N + ".mp3")
#   Sound/Good.mp3    connection made: two rising beeps
#   Sound/Bad.mp3     no connection yet: two falling, lower beeps
#
# Needs espeak-ng, sox and lame (Debian: apt-get install espeak-ng sox lame).
# Usage: scripts/make-sounds.sh [output folder, default app/Sound]
set -euo pipefail

out="${1:-$(dirname "$0")/../app/Sound}"
for tool in espeak-ng sox lame; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out/Ru"

# Mono, 22.05 kHz, 32 kbit/s, no ID3 tag: a spoken number stays a few kB.
encode() {
  lame --quiet -m m --resample 22.05 -b 32 --noreplaygain -t "$1" "$2"
}

# A spoken number: espeak-ng's WAV, leading and trailing silence trimmed.
speak() {  # voice, number, output
  espeak-ng -v "$1" -s 150 -w "$tmp/raw.wav" "$2"
  sox "$tmp/raw.wav" -c 1 -r 22050 "$tmp/num.wav" \
    silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse
  encode "$tmp/num.wav" "$3"
}

for n in $(seq 1 20); do
  speak ru "$n" "$out/Ru/$n.mp3"
  speak en-us "$n" "$out/Ru/en$n.mp3"
done

# Two short beeps with soft edges and a short gap between them.
tones() {  # first Hz, second Hz, beep seconds, output
  sox -n -c 1 -r 22050 "$tmp/a.wav" synth "$3" sine "$1" fade t 0.01 "$3" 0.03 vol 0.6
  sox -n -c 1 -r 22050 "$tmp/gap.wav" trim 0 0.06
  sox -n -c 1 -r 22050 "$tmp/b.wav" synth "$3" sine "$2" fade t 0.01 "$3" 0.03 vol 0.6
  sox "$tmp/a.wav" "$tmp/gap.wav" "$tmp/b.wav" "$tmp/tone.wav"
  encode "$tmp/tone.wav" "$4"
}

tones 660 990 0.12 "$out/Good.mp3"
tones 440 294 0.2 "$out/Bad.mp3"

echo "sounds written to $out"
