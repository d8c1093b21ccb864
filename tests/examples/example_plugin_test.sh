#!/usr/bin/env bash
# The example dispatch plug-in builds against the header that `cmake --install` puts into a
# prefix, and the engine run with -d and that plug-in dispatches in another order than with
# the project's own plug-in; on HV/LM, where a machine-set file gives it one tool group, in
# another order than the group's own rule.
# Arguments: the project's build folder, the example's source folder, the program folder, and
# the folder of the SMT2020 data sets (HV/LM is left out, saying so, when it is not there).
set -euo pipefail
build=$1 example=$2 bin=$3 data=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$example" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" >/dev/null

# The engine loads libTesmarin.so from its own folder: a program folder with the example in it.
mkdir "$work/run"
cp "$bin/Corvex5" "$bin/libCorvex5.so" "$bin/libwmsg.so" "$work/run/"
cp "$work/example/libTesmarin.so" "$work/run/"

lots() { cut -d, -f1 "$1_lots.csv"; }
differ() { # first second what
    if [ "$(lots "$1" | wc -l)" -lt 20 ]; then
        echo "The run finished too few lots to compare a dispatch order ($3)"
        exit 1
    fi
    if [ "$(lots "$1")" = "$(lots "$2")" ]; then
        echo "The example plug-in did not change the order in which the lots finished ($3)"
        exit 1
    fi
    echo "The lots finished in another order with the example plug-in ($3)"
}

mkdir "$work/out"
job=(-in_strt lot_sequence.strt -in_mset mach_dat.mset -t 30000 -d)
"$bin/Corvex5" --quiet --in "$bin/IN" --out "$work/out" "${job[@]}" -out project >/dev/null
"$work/run/Corvex5" --quiet --in "$bin/IN" --out "$work/out" "${job[@]}" -out example >/dev/null
differ "$work/out/project" "$work/out/example" "demo fab"

if [ -z "$data" ] || [ ! -d "$data/SMT2020_HVLM" ]; then
    echo "HV/LM left out: no SMT2020_HVLM in '$data'"
    exit 0
fi
# An input folder of our own, so that the machine-set file the engine writes lands in it.
mkdir "$work/in"
ln -s "$data/SMT2020_HVLM" "$work/in/SMT2020_HVLM"
smt=(-smt SMT2020_HVLM -t 14400 -out)
"$work/run/Corvex5" --quiet --in "$work/in" --out "$work/out" "${smt[@]}" own >/dev/null
sed 's/^\(Implant_128\t[0-9]*\t\)0\t/\11\t/' "$work/in/SMT2020_HVLM.mset" >"$work/in/rule.mset"
grep -q "^Implant_128	[0-9]*	1	" "$work/in/rule.mset"
"$work/run/Corvex5" --quiet --in "$work/in" --out "$work/out" "${smt[@]}" rule \
    -in_mset rule.mset -d >/dev/null
differ "$work/out/rule" "$work/out/own" "HV/LM, Implant_128 on the plug-in"
