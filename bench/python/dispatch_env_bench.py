"""Decisions per second of the dispatch environment driven from Python with a random policy, as
a learning agent drives it:

- HV/LM, FIFO elsewhere, the Implant_128 tool group deciding, 9 actions, the "pyscfabsim"
  observation and reward: decisions per CPU-second of this process;
- every tool group deciding, two environments stepped together (VectorEnv(2)): decisions per
  wall-second.

    PYTHONPATH=build/python python3 bench/python/dispatch_env_bench.py [DATA_SET_FOLDER]

The folder defaults to the shared SMT2020_HVLM beside the repository. The engine writes the data
set's machine-set files beside it when they are missing, so pass a copy or a link where the
shared folder cannot take them.
"""
import pathlib
import sys
import time

import numpy as np

import corvex

DEFAULT = pathlib.Path(__file__).resolve().parents[3] / "shared/data/smt2020/SMT2020_HVLM"


def implant_per_cpu_second(data_set, decisions=30000):
    env = corvex.DispatchEnv(str(data_set), groups=["Implant_128"], rank="fifo", actions=9,
                             observation="pyscfabsim", reward="pyscfabsim2", days=730)
    rng = np.random.default_rng(1)
    _, info = env.reset(seed=0)
    start = time.process_time()
    for _ in range(decisions):
        _, _, terminated, _, info = env.step(int(rng.integers(info["offered"])))
        if terminated:
            _, info = env.reset()
    seconds = time.process_time() - start
    return decisions / seconds, env.minute / 1440


def every_group_per_wall_second(data_set, steps=100000):
    groups = corvex.DispatchEnv(str(data_set), areas=["Implant"]).tool_groups
    vec = corvex.VectorEnv(2, str(data_set), groups=groups, rank="fifo", days=730)
    rng = np.random.default_rng(1)
    _, info = vec.reset(seed=0)
    start = time.perf_counter()
    for _ in range(steps):
        actions = (rng.random(2) * info["offered"]).astype(np.int64)
        _, _, _, _, info = vec.step(actions)
    return 2 * steps / (time.perf_counter() - start)


def main():
    data_set = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT
    rate, days = implant_per_cpu_second(data_set)
    print(f"Implant_128, pyscfabsim, random policy: {rate:,.0f} decisions per CPU-second "
          f"(to day {days:.0f})")
    print(f"every group, VectorEnv(2), random policy: "
          f"{every_group_per_wall_second(data_set):,.0f} decisions per wall-second")


if __name__ == "__main__":
    main()
