#!/usr/bin/env bash
# A batch file through a real single-node Slurm cluster (--slurm, then --collect) against the
# same batch file run on this machine: the merged summary must hold the same rows and
# statistics; and a small optimisation in array jobs against the same search on this machine. Usage: slurm_test.sh CORVEX5 DEMO_MODEL_FOLDER WORK_FOLDER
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
# An output folder whose name a careless script would split, expand or take as a pattern.
run_dir="cluster run 100% 'q'"
finish() {
    local status=$?
    [ -n "$job_id" ] && scancel "$job_id" 2>/dev/null || true
    if [ $status -ne 0 ] && [ -n "$cluster_dir" ]; then
        cluster_log_tail
        for log in "$work/$run_dir"/slurm/*/task-*.log; do
            [ -f "$log" ] && { echo "--- $log"; tail -n 5 "$log"; }
        done
    fi
    cluster_stop
    exit $status
}
trap finish EXIT
trap 'exit 1' INT TERM

rm -rf "$work"
mkdir -p "$work"/local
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

# --wait polls the queue until the array job has ended, then collects.
timeout 300 "$program" --batch fab.bat --replications 2 --out "$run_dir" --slurm --wait \
    --sbatch-args "--job-name=corvex-test --time=10" >submit.txt || {
    cat submit.txt
    job_id=$(awk '/^Submitted Slurm array job/ {print $5}' submit.txt)
    echo "FAIL: --slurm --wait"
    exit 1
}
cat submit.txt
grep -q '^Submitted Slurm array job' submit.txt || { echo "FAIL: nothing submitted"; exit 1; }
# Every submission has a folder of its own, named after its run id.
submission="$run_dir/slurm/$(cat "$run_dir/slurm/latest")"
grep -q -- '--array=1-6' "$submission/corvex5.sbatch"
grep -q '^Collected 6 of 6 task summaries' submit.txt || { echo "FAIL: not all collected"; exit 1; }
tasks=$(ls "$submission"/tasks/*.csv 2>/dev/null | wc -l)
[ "$tasks" -eq 6 ] || { echo "FAIL: $tasks of 6 task summaries"; exit 1; }

# The summaries without the columns that differ between the two runs: run id, time, host, the
# output folders and the wall times.
comparable() {
    if grep -q '"' "$1"; then
        echo "FAIL: $1 has quoted fields this comparison does not read" >&2
        exit 1
    fi
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) skip[i] = ($i == "output folder" || $i == "wall_time_s" || $i == "run id" || $i == "time" || $i == "host") }
             { line = ""; for (i = 1; i <= NF; i++) if (!skip[i]) line = line $i ","; print line }' "$1" |
        sort
}
if ! diff <(comparable local/summary.csv) <(comparable "$run_dir/summary.csv"); then
    echo "FAIL: the merged summary differs from the local one"
    exit 1
fi
rows=$(($(wc -l <"$run_dir/summary.csv") - 1))
stats=$(grep -c ',ci95 half-width,2,2,' "$run_dir/summary_stats.csv")
[ "$rows" -eq 6 ] && [ "$stats" -eq 3 ] || { echo "FAIL: $rows rows, $stats statistics"; exit 1; }
for job in 1 2 3; do
    for rep in 1 2; do
        ls "$run_dir/job$job-rep$rep"/*.out >/dev/null
    done
done

# A task file that holds another task's row is not taken, and the collection says so.
cp "$submission/tasks/job1-rep1.csv" "$submission/tasks/job1-rep2.csv"
if "$program" --collect "$run_dir" >collect.txt 2>&1; then
    echo "FAIL: --collect took a foreign row"
    exit 1
fi
grep -q 'job1-rep2 left the row of another task' collect.txt || { cat collect.txt; exit 1; }
"$program" --collect "$run_dir" --partial >collect.txt 2>&1 || { cat collect.txt; exit 1; }
grep -q '^Collected 5 of 6' collect.txt || { cat collect.txt; exit 1; }
echo "PASS: 6 array tasks on Slurm gave the summary of the local run"

# A sweep from a command line, twice into one folder: one task per combination, a column per
# varied flag, and the second submission's reports beside the first one's.
for pass in 1 2; do
    timeout 300 "$program" --in "$model" --out sweep -out sw --vary "-t=3000,4000" \
        --vary "-seed=1,2" --slurm --wait --quiet >"sweep$pass.txt" || {
        cat "sweep$pass.txt"
        echo "FAIL: sweep $pass on Slurm"
        exit 1
    }
    grep -q '^Collected 4 of 4 task summaries' "sweep$pass.txt" || {
        cat "sweep$pass.txt"
        exit 1
    }
done
head -n 1 sweep/summary.csv | grep -q ',output folder,-t,-seed,' || {
    echo "FAIL: no column per varied flag"
    exit 1
}
grep -q ',job4,.*,4000,2,' <(awk -F, 'NR > 1 { print "," "job" $4 "," $0 }' sweep/summary.csv) || {
    echo "FAIL: job 4 is not -t 4000 -seed 2"
    exit 1
}
second=$(sed -n 's/^.* this run.s reports go to //p' sweep2.txt)
[ -n "$second" ] || { cat sweep2.txt; echo "FAIL: the second sweep did not say where"; exit 1; }
for job in 1 2 3 4; do
    [ -f "sweep/job$job/sw.out" ] && [ -f "$second/job$job/sw.out" ] || {
        echo "FAIL: job $job lacks the report of one of the sweeps"
        exit 1
    }
done
echo "PASS: a sweep on Slurm, twice, kept both submissions' reports"

# Two submissions into one folder, neither waited for: each keeps its own tasks and reports,
# and each is collected by its run id.
for pass in 1 2; do
    "$program" --in "$model" --out twice -out tw --vary "-t=3000,4000" --slurm --quiet \
        >"twice$pass.txt" || { cat "twice$pass.txt"; echo "FAIL: submission $pass"; exit 1; }
done
for _ in $(seq 300); do
    [ -z "$(squeue -h)" ] && break
    sleep 1
done
for pass in 1 2; do
    id=$(sed -n 's/^When it has ended: .* --run-id //p' "twice$pass.txt")
    "$program" --collect twice --run-id "$id" >collect.txt 2>&1 || { cat collect.txt; exit 1; }
    grep -q '^Collected 2 of 2 task summaries' collect.txt || { cat collect.txt; exit 1; }
done
[ "$(($(wc -l <twice/summary.csv) - 1))" -eq 4 ] || { echo "FAIL: not 4 rows"; exit 1; }
while IFS= read -r folder; do
    [ -s "$folder/tw.out" ] || { echo "FAIL: $folder holds no report of its own"; exit 1; }
done < <(awk -F, 'NR > 1 { print $11 }' twice/summary.csv)
[ "$(awk -F, 'NR > 1 { print $11 }' twice/summary.csv | sort -u | wc -l)" -eq 4 ] || {
    echo "FAIL: two rows name one folder"
    exit 1
}
echo "PASS: two submissions at once into one folder kept their own tasks and reports"

# A small optimisation whose rounds are array jobs gives the search of this machine.
search=(--optimise --quiet --iterations 3 --seed 2 --jobs 2 --in "$model" -t 20000 -out opt)
"$program" "${search[@]}" --out local-opt
timeout 300 "$program" "${search[@]}" --out "$run_dir/opt" --slurm --sbatch-args "--time=10" \
    >optimise.txt 2>&1 || { cat optimise.txt; echo "FAIL: --optimise --slurm"; exit 1; }
cmp local-opt/opt_opt.data "$run_dir/opt/opt_opt.data" || {
    echo "FAIL: the optimisation on Slurm differs from the local one"
    exit 1
}
results=$(ls "$run_dir"/opt/opt_opt.runs/results/*.txt | wc -l)
[ "$results" -eq 2 ] || { echo "FAIL: the last round left $results results, not 2"; exit 1; }
echo "PASS: an optimisation in array jobs gave the local search"
