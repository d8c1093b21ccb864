#!/bin/sh
# Three short jobs on the demo fab. Brindale's "Run Batch" reads this file itself: a line that
# starts with "Corvex" is a job, "set CORVEX_IN_DIR=" and "set CORVEX_OUT_DIR=" give the folders
# of the jobs after them (relative to this file's folder), and every other line is ignored.
# Run as a shell script, each job line starts the console program Corvex5 from this folder.
cd "$(dirname "$0")" || exit 1
PATH="$PWD:$PATH"
set CORVEX_IN_DIR=IN
set CORVEX_OUT_DIR=OUT
Corvex5 -in_strt lot_sequence.strt -out batch_fifo -t 20000 > batch_fifo.log
Corvex5 -in_strt lot_sequence.strt -in_mset mach_dat.mset -out batch_rule1 -t 30000 -d -p1 > batch_rule1.log
Corvex5 -out batch_warm -t 40000 -use 10000 > batch_warm.log
