#!/bin/sh
# Runs a test program in a fresh temporary working folder, removed afterwards, so that no test
# depends on the folder it is started from or on what an earlier test left there.
folder=$(mktemp -d "${TMPDIR:-/tmp}/brindale-test-XXXXXX") || exit 1
cd "$folder" || exit 1
"$@"
status=$?
cd / && rm -rf "$folder"
exit $status
