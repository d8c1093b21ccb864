"""The learned-rule example in its quick mode: it searches, runs the rules on unseen seeds and
writes their tables and the comparison."""
import os
import pathlib
import subprocess
import sys

import pytest

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples/python/learned_rule.py"


@pytest.mark.skipif(os.environ.get("CORVEX_SANITIZED") == "1",
                    reason="minutes under the sanitizers; the module's own tests run there")
def test_the_quick_search_writes_its_tables(data_sets, tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLE), str(data_sets), str(tmp_path), "--quick"],
                          capture_output=True, text=True, timeout=240)
    assert done.returncode == 0, done.stderr
    comparison = (tmp_path / "comparison.md").read_text().splitlines()
    rules = [line.split("|")[1].strip() for line in comparison if line.startswith("| ")]
    assert rules[1:] == ["fifo", "cr", "learned", "learned - fifo (paired)",
                         "learned - cr (paired)"]
    for policy in ("fifo", "cr", "learned"):
        assert (tmp_path / f"{policy}_101_lots.csv").stat().st_size > 0
    assert "weights" in (tmp_path / "learned_rule.json").read_text()


def test_a_second_search_into_the_same_folder_stops_before_it_runs(data_sets, tmp_path):
    (tmp_path / "learned_rule.log").write_text("an earlier search\n")
    for args in ([str(data_sets), str(tmp_path), "--quick"],
                 [str(tmp_path), str(tmp_path / "other"), "--quick"],
                 [str(data_sets), str(tmp_path / "other"), "--quik"]):
        done = subprocess.run([sys.executable, str(EXAMPLE), *args], capture_output=True,
                              text=True, timeout=60)
        assert done.returncode == 2, done.stdout
        assert "error:" in done.stderr
    assert (tmp_path / "learned_rule.log").read_text() == "an earlier search\n"
    assert not (tmp_path / "other").exists()
