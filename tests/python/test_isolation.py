"""Simulations in one process keep their own state: interleaved or in threads, each runs as it
would alone, and the plug-in, whose state serves one fab, is held by one at a time."""
import gc
import threading

import pytest

import corvex


def alone(folder, flags):
    sim = corvex.Simulation(folder, flags)
    sim.run()
    return sim.figures(), sim.lots()["lot"].tolist(), sim.messages()


def test_interleaved_simulations_run_as_each_would_alone(demo_model, data_sets):
    flags = {"a": (demo_model, "-t 20000 -seed 1"),
             "b": (demo_model, "-t 30000 -seed 2 -use 3000"),
             "c": (data_sets / "SMT2020_HVLM", "-t 20000 -use 5000")}
    expected = {k: alone(*v) for k, v in flags.items()}
    sims = {k: corvex.Simulation(*v) for k, v in flags.items()}
    for minute in range(0, 30001, 2500):
        for sim in sims.values():
            sim.run(minute)
    for k, sim in sims.items():
        assert (sim.figures(), sim.lots()["lot"].tolist(), sim.messages()) == expected[k], k
    assert any("minute 20000" in m for m in sims["a"].messages())
    assert not any("minute 20000" in m for m in sims["b"].messages())


def test_simulations_in_threads_run_as_each_would_alone(data_sets):
    folder = data_sets / "SMT2020_HVLM"
    flags = [f"-t 30240 -seed {seed}" for seed in (3, 4)]
    expected = [alone(folder, f)[0] for f in flags]
    sims = [corvex.Simulation(folder, f) for f in flags]
    threads = [threading.Thread(target=s.run) for s in sims]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [s.figures() for s in sims] == expected


def test_one_simulation_at_a_time_holds_the_plug_in(demo_model, data_sets):
    first = corvex.Simulation(demo_model, "-t 1000 -d")
    for folder in (demo_model, data_sets / "SMT2020_HVLM"):
        with pytest.raises(RuntimeError, match=r"another Simulation .* uses the dispatch plug-in"):
            corvex.Simulation(folder, "-t 1000 -d")
    corvex.Simulation(demo_model, "-t 1000")  # without the plug-in
    del first
    gc.collect()
    on_data_set = corvex.Simulation(data_sets / "SMT2020_HVLM", "-t 1440 -d")
    assert on_data_set.run() == 1440
    del on_data_set
    gc.collect()
    corvex.Simulation(demo_model, "-t 1000 -d").run()


def test_messages_are_status_texts_without_progress(demo_model):
    sim = corvex.Simulation(demo_model, "-t 1000")
    assert sim.messages() == []
    sim.run()
    assert sim.messages() == ["End of the simulation time at minute 1000: "
                              f"{sim.figures()['lots_out']} lots ready, WIP {sim.wip}"]
