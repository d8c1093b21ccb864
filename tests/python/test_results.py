"""The module's results against the console program's tables for the same model and flags."""
import _thread
import threading

import numpy as np
import pytest

import corvex
from conftest import same_value

# (model, flags): the demo fab with and without the plug-in and a warm-up, and both data sets.
CASES = [
    ("demo", "-t 30000 -seed 7"),
    ("demo", "-t 30000 -use 5000 -d"),
    ("demo", "-in_strt lot_sequence.strt -in_mset mach_dat.mset -t 40000 -seed 3 -p1 -d"),
    ("SMT2020_HVLM", "-t 30240 -use 10080"),
    ("SMT2020_HVLM", "-t 30240 -use 10080 -rank cr -seed 5"),
    ("SMT2020_LVHM", "-t 20160 -reading transport=off"),
]


@pytest.fixture
def folders(request, demo_model):
    """(folder for the module, input folder and extra flags for the console) of a model."""
    def of(model):
        if model == "demo":
            return demo_model, demo_model, ""
        data_sets = request.getfixturevalue("data_sets")
        return data_sets / model, data_sets, f"-smt {model}"
    return of


@pytest.mark.parametrize("model, flags", CASES)
def test_summary_and_lots_match_the_console(model, flags, folders, console):
    folder, input_folder, console_flags = folders(model)
    expected = console(input_folder, f"{flags} {console_flags}", "job")

    sim = corvex.Simulation(folder, f"{flags} -out job")
    sim.run()
    figures = sim.figures()
    row = expected["summary"][0]
    assert list(figures) == list(row)
    assert figures["lots_out"] == int(row["lots_out"]) > 0
    assert figures["cycle_time_mean_days"] == float(row["cycle_time_mean_days"])
    # What made the row may differ: each side words the engine's command line its own way, and
    # each names the revision it was built from.
    made = {"command_line", "revision"}
    different = {k: (row[k], figures[k]) for k in row
                 if k not in made and not same_value(row[k], figures[k])}
    assert not different
    assert "-out job" in figures["command_line"] and figures["version"] == row["version"]

    lots = sim.lots()
    assert list(lots) == list(expected["lots"][0])
    for column, values in lots.items():
        texts = [r[column] for r in expected["lots"]]
        assert len(values) == len(texts)
        assert all(same_value(t, v) for t, v in zip(texts, values)), column


def test_table_columns_have_the_types_of_their_figures(demo_model):
    sim = corvex.Simulation(demo_model, "-t 30000")
    sim.run()
    lots = sim.lots()
    assert lots["lot"].dtype == object and isinstance(lots["lot"][0], str)
    assert lots["wafers"].dtype == np.int64
    assert lots["cycle_time_days"].dtype == np.float64
    # The demo fab has no due dates: an empty column is missing figures, not text.
    assert lots["due_min"].dtype == np.float64 and np.isnan(lots["due_min"]).all()
    assert len(lots["lot"]) == sim.figures()["lots_out"]

    figures = sim.figures()
    assert isinstance(figures["lots_out"], int) and isinstance(figures["model"], str)
    assert figures["late_lots"] is None

    toolsets = sim.toolsets()
    shares = sum(toolsets[c] for c in ("busy_pct", "down_pct", "maintenance_pct", "idle_pct"))
    assert np.allclose(shares, 100, atol=0.05)
    series = sim.wip_series()
    assert series["lots_out"].sum() == figures["lots_out"]
    assert set(sim.products()["class"]) <= {"all", "regular", "hot", "super_hot", "low"}


def test_engine_flags_reach_the_run_wip_interval_and_unfinished_lots(demo_model):
    sim = corvex.Simulation(demo_model, "-t 6000 -wip_interval 60")
    sim.run()
    series = sim.wip_series()
    assert len(series["start_min"]) == 100
    assert (series["end_min"] - series["start_min"] == 60).all()
    unfinished = sim.unfinished()
    assert len(unfinished["lot"]) == sim.wip == sim.figures()["wip_end_lots"]
    assert set(unfinished["state"]) <= {"wait", "proc", "stored"}
    assert (unfinished["age_days"] <= 6000 / 1440).all()
    assert "-wip_interval 60" in sim.figures()["command_line"]


def test_the_output_name_stays_text_when_it_looks_like_a_number(demo_model):
    sim = corvex.Simulation(demo_model, "-t 2000 -out 2024")
    sim.run()
    assert sim.figures()["name"] == "2024"


def test_figures_before_the_warm_up_ends_are_empty(demo_model):
    sim = corvex.Simulation(demo_model, "-t 20000 -use 10000")
    sim.run(5000)
    figures = sim.figures()
    assert figures["lots_out"] is None and figures["cycle_time_mean_days"] is None
    assert len(sim.lots()["lot"]) == 0
    sim.run()
    assert sim.figures()["lots_out"] > 0


def test_to_pandas(demo_model):
    sim = corvex.Simulation(demo_model, "-t 5000")
    sim.run()
    try:
        import pandas  # noqa: F401
    except ImportError:
        with pytest.raises(ImportError, match="needs pandas.*python3-pandas"):
            sim.to_pandas("lots")
        with pytest.raises(ImportError, match="needs pandas"):
            corvex.to_pandas(sim.figures())
    else:
        assert len(sim.to_pandas("lots")) == sim.figures()["lots_out"]
        assert len(corvex.to_pandas(sim.figures())) == 1
    with pytest.raises(ValueError, match='table "lot": the tables are figures, lots'):
        sim.to_pandas("lot")


def test_running_in_steps_gives_the_run_of_one_call(demo_model):
    steps = corvex.Simulation(demo_model, "-t 30000 -seed 11")
    assert steps.minute == 0 and steps.end_minute == 30000 and not steps.finished
    seen = []
    for minute in (1, 999, 17777, 17777, 29999):
        assert steps.run(minute) == minute == steps.minute
        seen.append(steps.figures()["lots_out"])
    # Figures asked for between steps are those of that moment, not kept from before.
    assert seen == sorted(seen) and seen[-1] > seen[1]
    assert steps.run(10**9) == 30000 and steps.finished
    assert steps.run() == 30000

    whole = corvex.Simulation(demo_model, "-t 30000 -seed 11")
    whole.run()
    assert steps.figures() == whole.figures()
    assert steps.wip == whole.wip


def test_ctrl_c_stops_a_run_that_can_go_on(demo_model):
    sim = corvex.Simulation(demo_model, "-t 50000000")
    threading.Timer(0.1, _thread.interrupt_main).start()
    with pytest.raises(KeyboardInterrupt):
        sim.run()
    stopped = sim.minute
    assert 0 < stopped < sim.end_minute
    assert sim.run(stopped + 1440) == stopped + 1440
