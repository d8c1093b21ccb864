#!/usr/bin/env bash
# The example dispatch plug-in builds against the header that `cmake --install` puts into a
# prefix, and the engine run with -d and that plug-in dispatches in another order than with
# the project's own plug-in.
# Arguments: the project's build folder, the example's source folder, the program folder.
set -euo pipefail
build=$1 example=$2 bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$example" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" >/dev/null

# The engine loads libTesmarin.so from its own folder: a program folder with the example in it.
mkdir "$work/run"
cp "$bin/Corvex5" "$bin/libCorvex5.so" "$bin/libwmsg.so" "$work/run/"
cp "$work/example/libTesmarin.so" "$work/run/"

mkdir "$work/project" "$work/example_run"
job=(-in_strt lot_sequence.strt -in_mset mach_dat.mset -t 30000 -d -out order)
"$bin/Corvex5" --quiet --in "$bin/IN" --out "$work/project" "${job[@]}" >/dev/null
"$work/run/Corvex5" --quiet --in "$bin/IN" --out "$work/example_run" "${job[@]}" >/dev/null

lots() { cut -d, -f1 "$1/order_lots.csv"; }
if [ "$(lots "$work/project" | wc -l)" -lt 20 ]; then
    echo "The run finished too few lots to compare a dispatch order"
    exit 1
fi
if [ "$(lots "$work/project")" = "$(lots "$work/example_run")" ]; then
    echo "The example plug-in did not change the order in which the lots finished"
    exit 1
fi
echo "The lots finished in another order with the example plug-in"
