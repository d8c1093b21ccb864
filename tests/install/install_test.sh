#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a user would: the console on the
# demo fab from another folder, Brindale started offscreen until its window shows (by root, and
# by another user, whose settings and model go to their own folders, which the console then
# shares), then the Debian package, checked by lintian. With PYTHON, the Python module too,
# under that interpreter.
# Usage: install_test.sh BUILD_FOLDER WORK_FOLDER [PYTHON]
set -euo pipefail
build=$1
work=$2
python=${3:-}
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every file the documents promise, the help with its pictures, and no dangling link.
for f in bin/Corvex5 bin/corvex_smt_files share/doc/brindale/copyright \
         share/doc/brindale/changelog.gz share/brindale/brindale.bat; do
    [ -e "$prefix/$f" ] || fail "the installation lacks $f"
done
if grep -q "^BRINDALE_DOCS:BOOL=ON" "$build/CMakeCache.txt"; then
    for page in Corvex5 Brindale corvex_smt_files; do
        [ -s "$prefix/share/man/man1/$page.1.gz" ] || fail "no compressed man page $page.1.gz"
    done
    grep -q "\[Picture not made:" "$prefix/share/brindale/CORVEXSTART.html" &&
        fail "the installed help lacks pictures: $(grep -o 'Picture not made: [^.]*' \
            "$prefix/share/brindale/CORVEXSTART.html" | head -3)"
    [ -s "$prefix/lib/brindale/manual/main_window.png" ] || fail "no pictures beside the help"
fi
dangling=$(find "$prefix" -xtype l)
[ -z "$dangling" ] || fail "dangling links: $dangling"

# The console from a folder that has no IN or OUT.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/Corvex5" --quiet --in "$prefix/share/brindale/IN" --out "$work/run" -t 20000 \
    -out inst >"$work/console.log" 2>&1 || fail "the installed Corvex5 failed: $(cat "$work/console.log")"
for f in inst.out inst_summary.csv inst_lots.csv summary.csv; do
    [ -s "$work/run/$f" ] || fail "the installed Corvex5 wrote no $f"
done

# The module under a prefix other than /usr: found through PYTHONPATH, it runs the installed
# demo model with the installed plug-in, from another folder.
if [ -n "$python" ]; then
    site=$(echo "$prefix"/lib/python3.*/dist-packages)
    PYTHONPATH=$site "$python" -c "
import corvex, sys
sim = corvex.Simulation(sys.argv[1], '-t 20000 -d')
sim.run()
assert sim.figures()['lots_out'] > 0, sim.figures()
" "$prefix/share/brindale/IN" >"$work/python.log" 2>&1 ||
        fail "the installed Python module failed: $(cat "$work/python.log")"
fi

if [ -x "$prefix/bin/Brindale" ]; then
    export QT_QPA_PLATFORM=offscreen BRINDALE_QUIT_WHEN_SHOWN=1
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime timeout 60 "$prefix/bin/Brindale" >"$work/brindale.log" 2>&1 ||
        fail "the installed Brindale did not show its window: $(cat "$work/brindale.log")"
    grep -q "Brindale shown: yes" "$work/brindale.log" || fail "no window: $(cat "$work/brindale.log")"
    # Another user cannot write the program's folder: their settings and model go to their own.
    # (Only where that user can reach the prefix: a checkout under /root cannot be entered.)
    if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null &&
        runuser -u nobody -- test -x "$prefix/bin/Brindale"; then
        home=$work/home
        mkdir -p "$home"
        chown nobody "$home" "$runtime"
        HOME=$home XDG_RUNTIME_DIR=$runtime runuser -u nobody -m -- \
            timeout 60 "$prefix/bin/Brindale" >"$work/brindale-user.log" 2>&1 ||
            fail "Brindale as another user: $(cat "$work/brindale-user.log")"
        [ -f "$home/.local/share/Brindale/IN/mach_dat.mset" ] || fail "the user's IN was not seeded"
        [ -d "$home/.local/share/Brindale/OUT" ] || fail "the user's OUT was not made"
        # The console from the user's empty home runs on the same model and writes beside it.
        (cd "$home" && HOME=$home runuser -u nobody -m -- "$prefix/bin/Corvex5" -t 20000 -d \
            -out shared) >"$work/console-user.log" 2>&1 ||
            fail "Corvex5 as another user: $(cat "$work/console-user.log")"
        grep -q "No IN here: the model from $home/.local/share/Brindale/IN" \
            "$work/console-user.log" || fail "no word of Brindale's folders: $(cat "$work/console-user.log")"
        [ -s "$home/.local/share/Brindale/OUT/shared.out" ] ||
            fail "Corvex5 wrote no report into Brindale's OUT"
        # The shipped batch file runs from the user's copy.
        (cd "$home/.local/share/Brindale" && HOME=$home runuser -u nobody -m -- \
            "$prefix/bin/Corvex5" --quiet --batch brindale.bat --jobs 2) \
            >"$work/batch-user.log" 2>&1 || fail "the user's brindale.bat: $(cat "$work/batch-user.log")"
    else
        echo "Brindale as another user: skipped, nobody cannot reach $prefix"
    fi
    rm -rf "$runtime"
fi

# The package: built by CPack, with its dependencies declared and the programs on the PATH.
cd "$build"
cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 || fail "cpack: $(tail -20 "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
control=$(dpkg-deb -f "$deb")
echo "$control" | grep -q "^Package: brindale$" || fail "package name: $control"
echo "$control" | grep -q "^Depends:.*libqt6widgets6" || fail "no Qt dependency: $control"
echo "$control" | grep -q "^Suggests:.*slurm-wlm" || fail "no Slurm suggestion: $control"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
echo "$control" | grep -q "^Version: $version$" || fail "not the project's version $version: $control"
echo "$control" | grep -q "^Maintainer: .*<.*@.*>" || fail "maintainer: $control"
echo "$control" | grep -q "^Maintainer: .*@localhost" && fail "maintainer on localhost: $control"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/Corvex5 ./usr/bin/Brindale /libCorvex5.so /libTesmarin.so /share/brindale/IN/ \
         ./usr/share/applications/brindale.desktop ./usr/share/doc/brindale/copyright \
         ./usr/share/doc/brindale/changelog.gz ./usr/bin/corvex_smt_files; do
    echo "$contents" | grep -q -- "$f" || fail "the package lacks $f"
done
if [ -n "$python" ]; then
    for f in ./usr/lib/python3/dist-packages/corvex/__init__.py \
             "./usr/lib/python3/dist-packages/corvex/libTesmarin.so -> "; do
        echo "$contents" | grep -q -- "$f" || fail "the package lacks $f"
    done
    echo "$control" | grep -q "^Recommends:.*python3-numpy" || fail "no numpy recommendation: $control"
fi
# Debian's own checks: no error.
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
else
    echo "lintian: skipped, not installed"
fi
echo "installed, run and packaged in $work"
