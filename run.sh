#!/usr/bin/env bash
# Installs what is missing, builds, and opens the VoiceParlex window on the
# built-in simulated recorder (its Device menu plugs and unplugs it). The
# simulated recorder lives in the user's data folder and is seeded on first
# use; its content survives between runs. Extra arguments go to the program
# (for example --lang ja).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

sim_dir="${XDG_DATA_HOME:-$HOME/.local/share}/voiceparlex/sim"
bin=build/default/bin
if [ ! -e "$sim_dir/manifest" ]; then
    "$bin/rud-sim" init "$sim_dir" --demo
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to open the window on; the simulated recorder holds:" >&2
    exec "$bin/rud-sim" show "$sim_dir"
fi
exec "$bin/voiceparlex" --device "sim:$sim_dir" "$@"
