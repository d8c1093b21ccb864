"""Arguments the module refuses: each raises the Python exception that fits, naming the argument
and the engine's reason, and leaves the interpreter running."""
import pytest

import corvex


@pytest.fixture
def bad_model(tmp_path):
    folder = tmp_path / "bad"
    folder.mkdir()
    (folder / "mach_dat.mset").write_text("this is no machine-set file\n")
    return folder


@pytest.mark.parametrize("flags, message", [
    ("-t abc", 'flags "-t abc": could not read the value "abc" of the -t flag'),
    ("-t", 'flags "-t": the -t flag needs a value after a blank'),
    ("-t 5000 -q", 'flags "-t 5000 -q": unknown flag -q'),
    ("-seed -3", 'could not read the value "-3" of the -seed flag'),
    ("-t 0", "The total simulation time \\(-t\\) must be above 0 minutes"),
    ("-use -5", "The warm-up time \\(-use\\) must not be negative"),
    ("-rank cr", "The -rank flag applies to an SMT2020 data set"),
    ("-out ../x", "The -out flag needs a plain file name"),
])
def test_flags_the_engine_cannot_use(demo_model, flags, message):
    with pytest.raises(ValueError, match=message):
        corvex.Simulation(demo_model, flags)


def test_folders_that_hold_no_model(tmp_path):
    with pytest.raises(FileNotFoundError, match=f'folder "{tmp_path / "none"}": no such folder'):
        corvex.Simulation(tmp_path / "none")
    (tmp_path / "file").write_text("")
    with pytest.raises(NotADirectoryError, match="not a folder"):
        corvex.Simulation(tmp_path / "file")
    with pytest.raises(FileNotFoundError, match="holds neither mach_dat.mset .* nor tool.txt.1l"):
        corvex.Simulation(tmp_path)


def test_model_files_the_engine_refuses(bad_model, demo_model):
    with pytest.raises(corvex.ModelFileError, match=f'folder "{bad_model}": .*mach_dat.mset'):
        corvex.Simulation(bad_model)
    with pytest.raises(RuntimeError, match="missing.strt"):
        corvex.Simulation(demo_model, "-in_strt missing.strt")


def test_flags_that_do_not_fit_a_data_set(data_sets):
    hvlm = data_sets / "SMT2020_HVLM"
    with pytest.raises(ValueError, match="is a data set itself; leave -smt out"):
        corvex.Simulation(hvlm, "-smt SMT2020_HVLM")
    with pytest.raises(ValueError, match="The -reading flag knows"):
        corvex.Simulation(hvlm, "-reading fast=on")
    # The folder that holds the data sets, with -smt as on the console.
    sim = corvex.Simulation(data_sets, "-smt SMT2020_HVLM -t 60")
    assert sim.run() == 60 and sim.figures()["model"] == "SMT2020_HVLM"


@pytest.mark.parametrize("minute, message", [
    (-1, "minute -1: must not be negative"),
    (100, "minute 100: the simulation is at minute 500 already"),
])
def test_minutes_run_cannot_reach(demo_model, minute, message):
    sim = corvex.Simulation(demo_model, "-t 1000")
    sim.run(500)
    with pytest.raises(ValueError, match=message):
        sim.run(minute)
    assert sim.minute == 500
