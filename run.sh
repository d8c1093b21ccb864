#!/usr/bin/env bash
# Builds what it runs (the programs, the engine, the plug-in, the demo model and the help, no
# test) and starts Brindale with the reference engine on the demo fab.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)" --target programs
if [ ! -x build/bin/Brindale ]; then
    echo "Brindale is not built yet: the front end has not landed." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run it under a virtual one with 'xvfb-run -a ./run.sh'." >&2
    exit 1
fi
exec build/bin/Brindale
