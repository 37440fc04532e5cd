#!/usr/bin/env bash
# Installs what is missing, builds, and runs VoiceParlex on the built-in
# simulated recorder. The simulated recorder lives in the user's data folder
# and is seeded on first use; its content survives between runs.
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
exec "$bin/rud-sim" show "$sim_dir"
