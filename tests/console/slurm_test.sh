#!/usr/bin/env bash
# A batch file through a real single-node Slurm cluster (--slurm, then --collect) against the
# same batch file run on this machine: the merged summary must hold the same rows and
# statistics. Usage: slurm_test.sh CORVEX5 DEMO_MODEL_FOLDER WORK_FOLDER
set -euo pipefail
program=$1
model=$2
work=$3
here=$(dirname "$0")

for tool in munged slurmctld slurmd sbatch squeue scancel sinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing; scripts/install-deps.sh installs slurm-wlm and munge"
        exit 77
    fi
done
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a Slurm cluster of its own needs root"
    exit 77
fi

# shellcheck source=slurm_cluster.sh
source "$here/slurm_cluster.sh"
job_id=""
finish() {
    local status=$?
    [ -n "$job_id" ] && scancel "$job_id" 2>/dev/null || true
    if [ $status -ne 0 ] && [ -n "$cluster_dir" ]; then
        cluster_log_tail
        for log in "$work"/cluster-run/slurm/task-*.log; do
            [ -f "$log" ] && { echo "--- $log"; tail -n 5 "$log"; }
        done
    fi
    cluster_stop
    exit $status
}
trap finish EXIT
trap 'exit 1' INT TERM

rm -rf "$work"
mkdir -p "$work"/local "$work"/cluster-run
cat >"$work/fab.bat" <<BAT
@echo off
set CORVEX_IN_DIR=$model
Corvex5 -t 40000 -out plain
Corvex5 -t 30000 -seed 9 -d -out dispatched > dispatched.log
Corvex5 -t 20000 -use 5000
BAT

echo "Starting a Slurm cluster in $work/cluster"
cluster_start "$work/cluster" || { echo "FAIL: the cluster did not start"; exit 1; }

cd "$work"
"$program" --batch fab.bat --replications 2 --out local --jobs 2 --quiet >local.txt

"$program" --batch fab.bat --replications 2 --out cluster-run --slurm \
    --sbatch-args "--job-name=corvex-test --time=10" | tee submit.txt
job_id=$(awk '/^Submitted Slurm array job/ {print $5}' submit.txt)
[ -n "$job_id" ] || { echo "FAIL: no job id in the output of --slurm"; exit 1; }
grep -q -- '--array=1-6' cluster-run/slurm/corvex5.sbatch

# All six tasks must end within the limit, or the cluster counts as broken.
if ! cluster_wait_for 240 bash -c "[ -z \"\$(squeue -h -j $job_id 2>/dev/null)\" ]"; then
    echo "FAIL: the array job $job_id did not end within 240 s"
    squeue
    exit 1
fi
job_id=""
tasks=$(ls cluster-run/slurm/tasks/*.csv 2>/dev/null | wc -l)
[ "$tasks" -eq 6 ] || { echo "FAIL: $tasks of 6 task summaries"; exit 1; }

"$program" --collect cluster-run >collect.txt || { cat collect.txt; echo "FAIL: --collect"; exit 1; }

# The summaries without the columns that differ between the two runs: the output folders
# and the wall times.
comparable() {
    if grep -q '"' "$1"; then
        echo "FAIL: $1 has quoted fields this comparison does not read" >&2
        exit 1
    fi
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) skip[i] = ($i == "output folder" || $i == "wall time s") }
             { line = ""; for (i = 1; i <= NF; i++) if (!skip[i]) line = line $i ","; print line }' "$1"
}
if ! diff <(comparable local/summary.csv) <(comparable cluster-run/summary.csv); then
    echo "FAIL: the merged summary differs from the local one"
    exit 1
fi
rows=$(grep -c ',run,' cluster-run/summary.csv)
stats=$(grep -c ',ci95 half-width,' cluster-run/summary.csv)
[ "$rows" -eq 6 ] && [ "$stats" -eq 3 ] || { echo "FAIL: $rows rows, $stats statistics"; exit 1; }
for job in 1 2 3; do
    for rep in 1 2; do
        ls cluster-run/job$job-rep$rep/*.out >/dev/null
    done
done
echo "PASS: 6 array tasks on Slurm gave the summary of the local run"
