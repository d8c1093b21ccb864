"""Where the module's tests find the console program, the demo model and the data sets (set by
CTest; see CMakeLists.txt), and the console run their results are held against."""
import csv
import math
import os
import pathlib
import subprocess

import pytest


def _path(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.skip(f"{variable} is not set: run the tests through ctest")
    return pathlib.Path(value)


@pytest.fixture(scope="session")
def demo_model():
    return _path("CORVEX_DEMO_MODEL")


@pytest.fixture(scope="session")
def data_sets(tmp_path_factory):
    """An input folder with links to the published data sets: the engine writes a data set's
    machine-set files beside it, and they must not land among the shared data."""
    folder = _path("SMT2020_DATA_DIR")
    if not (folder / "SMT2020_HVLM" / "tool.txt.1l").is_file():
        pytest.skip(f"no SMT2020 data sets in {folder} (SMT2020_DATA_DIR)")
    inputs = tmp_path_factory.mktemp("IN")
    for name in ("SMT2020_HVLM", "SMT2020_LVHM"):
        (inputs / name).symlink_to(folder / name, target_is_directory=True)
    return inputs


@pytest.fixture(scope="session")
def console(tmp_path_factory):
    program = _path("CORVEX_CONSOLE")

    def run(input_folder, flags, name):
        """Runs one job; the rows of its NAME_summary.csv and NAME_lots.csv as text."""
        # A folder of its own: the console keeps an earlier job's reports and puts a later
        # one's into a subfolder.
        folder = tmp_path_factory.mktemp("console")
        args = [str(program), "--quiet", "--in", str(input_folder), "--out", str(folder),
                *flags.split(), "-out", name]
        done = subprocess.run(args, capture_output=True, text=True, timeout=240)
        assert done.returncode == 0, done.stderr + done.stdout
        return {table: read_csv(folder / f"{name}_{table}.csv") for table in ("summary", "lots")}

    return run


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def same_value(text, value):
    """Whether a CSV field and the module's value for it are the same figure."""
    if text == "":
        return value is None or value == "" or (isinstance(value, float) and math.isnan(value))
    if isinstance(value, str):
        return value == text
    return float(text) == float(value)
