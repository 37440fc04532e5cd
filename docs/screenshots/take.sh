#!/usr/bin/env bash
# Takes the documentation's pictures of the main window, in English and in
# Japanese, on a freshly seeded simulated recorder, under Xvfb.
# Usage: docs/screenshots/take.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/default}/bin
out=docs/screenshots
# A fixed, readable folder: its path shows in the pictures.
work=/tmp/VoiceParlex-demo
rm -rf "$work"
trap 'rm -rf "$work"' EXIT

"$bin/rud-sim" init "$work/recorder" --demo >/dev/null
# A local folder like a user's: recordings saved earlier, notes, sub-folders.
mkdir -p "$work/Recordings/Meetings" "$work/Recordings/Lectures"
printf 'KXQDAR\002\000' >"$work/Recordings/A001.SP"
printf 'KXQDAR\005\000' >"$work/Recordings/Interview.HQ"
printf 'KXQDAR\001\000' >"$work/Recordings/Memo.LP"
echo "Questions for Monday" >"$work/Recordings/notes.txt"

for lang in en ja; do
    xvfb-run -a -s "-screen 0 1024x768x24" \
        "$bin/voiceparlex-screenshot" --device "sim:$work/recorder" --lang "$lang" \
        --folder 1 --local "$work/Recordings/" --out "$out/main-window-$lang.png"
done
echo "Pictures written to $out"
