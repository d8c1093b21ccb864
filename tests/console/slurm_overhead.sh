#!/usr/bin/env bash
# Not a test: measures how much longer one job takes as a Slurm array task (submission to
# its summary on disk) than run directly, on a cluster of its own. Needs root, slurm-wlm, munge.
# Usage: slurm_overhead.sh CORVEX5 DEMO_MODEL_FOLDER WORK_FOLDER [ROUNDS]
set -euo pipefail
program=$1
model=$2
work=$3
rounds=${4:-5}
source "$(dirname "$0")/slurm_cluster.sh"
trap cluster_stop EXIT
trap 'exit 1' INT TERM

rm -rf "$work"
mkdir -p "$work"/direct "$work"/array
echo "Corvex5 -d" >"$work/one.bat"
cluster_start "$work/cluster"
cd "$work"

now() { date +%s.%N; }
minus() { awk "BEGIN { print $1 - $2 }"; }
for round in $(seq 1 "$rounds"); do
    start=$(now)
    "$program" --batch one.bat --in "$model" --out direct --quiet >/dev/null
    direct=$(minus "$(now)" "$start")

    start=$(now)
    "$program" --batch one.bat --in "$model" --out array --slurm >/dev/null
    summary=array/slurm/tasks/job1.csv
    for _ in $(seq 1 1200); do
        [ -f "$summary" ] && break
        sleep 0.05
    done
    [ -f "$summary" ] || { echo "the array task did not finish"; exit 1; }
    array=$(minus "$(now)" "$start")
    printf 'round %d: direct %.2f s, array task %.2f s, overhead %.2f s\n' "$round" "$direct" \
        "$array" "$(minus "$array" "$direct")"
done
