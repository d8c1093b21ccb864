#!/usr/bin/env bash
# Times the console optimiser on SMT2020 HV/LM: the same search settings with --jobs 1 and
# --jobs 2 (40 evaluations of one simulated year after a year's warm-up each), on an otherwise
# idle machine. Prints the wall times and their ratio, and for each search the data set's own
# counts (row 1) against the best configuration: both objectives and the counts that changed.
#
#   scripts/measure-optimiser.sh BUILD_BIN DATA_SET_FOLDER WORK_FOLDER
#   e.g. scripts/measure-optimiser.sh build/bin /work/shared/data/smt2020/SMT2020_HVLM /tmp/hv
#
# The data set is only read: WORK_FOLDER/IN links to it and holds the machine-set and limits
# files that corvex_smt_files writes. Settings by environment: ITERATIONS (40), TOTAL
# (1051200 minutes), WARMUP (525600), SEED (1, the optimiser's), JOBS ("1 2"), EXTRA (more
# options, e.g. "--replications 2").
set -euo pipefail
bin=$(realpath "$1")
data_set=$(realpath "$2")
work=$3
iterations=${ITERATIONS:-40}
total=${TOTAL:-1051200}
warmup=${WARMUP:-525600}
seed=${SEED:-1}
name=$(basename "$data_set")

mkdir -p "$work/IN"
work=$(realpath "$work")
ln -sfn "$data_set" "$work/IN/$name"
"$bin/corvex_smt_files" "$data_set" "$work/IN"

declare -A seconds
for jobs in ${JOBS:-1 2}; do
    out="$work/OUT-jobs$jobs"
    rm -rf "$out"
    started=$(date +%s.%N)
    # shellcheck disable=SC2086
    "$bin/Corvex5" --optimise --quiet --iterations "$iterations" --seed "$seed" --jobs "$jobs" \
        ${EXTRA:-} --in "$work/IN" --out "$out" \
        -smt "$name" -in_mset "$name.mset" -t "$total" -use "$warmup" -out opt
    ended=$(date +%s.%N)
    seconds[$jobs]=$(echo "$ended - $started" | bc)
    echo "--jobs $jobs: ${seconds[$jobs]} s for $iterations evaluations"
    # Row 1 is the data set's own counts; the best row is the highest objective.
    awk 'NR == 2 { for (i = 7; i <= NF; i++) tool[i] = $i }
         NR == 3 { start = $2; for (i = 7; i <= NF; i++) first[i] = $i }
         NR > 3 && (best == "" || $2 > best) { best = $2; row = $1; for (i = 7; i <= NF; i++) c[i] = $i }
         END {
             print "  data set counts: objective " start
             if (best == "" || best <= start) { print "  no configuration beat them"; exit }
             print "  best: configuration " row ", objective " best
             for (i in c) if (c[i] != first[i]) printf "  toolset %s: %d -> %d\n", tool[i], first[i], c[i]
         }' "$out/opt_opt.data"
done
if [ -n "${seconds[1]:-}" ] && [ -n "${seconds[2]:-}" ]; then
    echo "ratio --jobs 2 / --jobs 1: $(echo "scale=3; ${seconds[2]} / ${seconds[1]}" | bc)"
fi
echo "The final output of each search's best configuration is OUT-jobsN/opt.out; for the"
echo "data set's own counts run: $bin/Corvex5 --in $work/IN --out $work/OUT-start -smt $name \\"
echo "    -in_mset $name.mset -t $total -use $warmup -out start"
