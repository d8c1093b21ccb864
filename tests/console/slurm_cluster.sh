#!/usr/bin/env bash
# A single-node Slurm cluster of its own: munged, slurmctld and slurmd with configuration,
# state, spool, sockets and logs under one folder and ports nobody else uses. Source this file,
# then `cluster_start FOLDER` and `cluster_stop`; the daemons are stopped by their process ids.
# Needs root (slurmd runs jobs as their users) and the packages slurm-wlm and munge.

cluster_dir=""
cluster_pids=()

# A TCP port nothing listens on, from a range away from the usual services.
cluster_free_port() {
    local port
    for _ in $(seq 1 200); do
        port=$((20000 + RANDOM % 20000))
        # Nothing listens where a connection is refused.
        if [ "$port" != "${1:-}" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
cluster_wait_for() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.5
    done
}

cluster_log_tail() {
    local f
    for f in "$cluster_dir"/log/*.log; do
        [ -f "$f" ] || continue
        echo "--- $f"
        tail -n 20 "$f"
    done
}

cluster_start() {
    cluster_dir=$(realpath -m "$1")
    rm -rf "$cluster_dir"
    mkdir -p "$cluster_dir"/{etc,state,spool,log,run}
    chmod 700 "$cluster_dir" "$cluster_dir"/etc
    local host
    host=$(uname -n)
    host=${host%%.*}
    local ctld_port slurmd_port
    ctld_port=$(cluster_free_port) || return 1
    slurmd_port=$(cluster_free_port "$ctld_port") || return 1
    local cpus
    cpus=$(nproc)

    dd if=/dev/urandom of="$cluster_dir/etc/munge.key" bs=1024 count=1 status=none
    chmod 400 "$cluster_dir/etc/munge.key"
    local socket="$cluster_dir/run/munge.socket"
    munged --force --socket="$socket" --key-file="$cluster_dir/etc/munge.key" \
        --pid-file="$cluster_dir/run/munged.pid" --log-file="$cluster_dir/log/munged.log" \
        --seed-file="$cluster_dir/run/munged.seed" || return 1
    cluster_wait_for 10 test -s "$cluster_dir/run/munged.pid" || return 1
    cluster_pids+=("$(cat "$cluster_dir/run/munged.pid")")

    cat >"$cluster_dir/etc/slurm.conf" <<CONF
ClusterName=corvextest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$cluster_dir/state
SlurmdSpoolDir=$cluster_dir/spool
SlurmctldPidFile=$cluster_dir/run/slurmctld.pid
SlurmdPidFile=$cluster_dir/run/slurmd.pid
SlurmctldLogFile=$cluster_dir/log/slurmctld.log
SlurmdLogFile=$cluster_dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=30
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=corvex Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF="$cluster_dir/etc/slurm.conf"

    slurmctld -i -f "$SLURM_CONF" || return 1
    cluster_wait_for 15 test -s "$cluster_dir/run/slurmctld.pid" || return 1
    cluster_pids+=("$(cat "$cluster_dir/run/slurmctld.pid")")
    slurmd -f "$SLURM_CONF" || return 1
    cluster_wait_for 15 test -s "$cluster_dir/run/slurmd.pid" || return 1
    cluster_pids+=("$(cat "$cluster_dir/run/slurmd.pid")")

    # Ready when the node takes jobs.
    cluster_wait_for 60 bash -c 'sinfo -h -o %t | grep -qE "^(idle|mix|alloc)"'
}

cluster_stop() {
    local pid i
    for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
        pid=${cluster_pids[i]}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 1 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.25
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    cluster_pids=()
}
