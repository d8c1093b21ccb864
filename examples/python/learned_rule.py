"""A dispatch rule learned on SMT2020 HV/LM, held against FIFO and critical ratio.

The rule scores each job a free tool is offered by a weighted sum of the job's features and
takes the job of the highest score; with every weight 0 it takes the group's own choice
(FIFO here), so the search starts from the rule it is meant to beat. An evolution strategy in
plain numpy searches the weights:

- each candidate runs a short horizon after a warm-up under FIFO, on the training seeds, from
  a snapshot of the warm-up (so that every candidate meets the same fab: common random numbers);
- its fitness is the time-average WIP over the horizon, with penalties for WIP left at its end
  above FIFO's and for every lot it finishes fewer than FIFO: at the same throughput, less WIP
  is shorter cycle time (Little), and a rule that wins a short horizon by draining finished
  work while it wastes capacity (small batches, setups) leaves more WIP behind it;
- the two processes of a pool evaluate the candidates on both cores.

Then the learned rule, FIFO and critical ratio each run a year after a year's warm-up on seeds
the search never saw, and the script writes their result tables and one comparison table:
mean cycle time, p95, throughput and late lots, and the paired differences of the learned rule
against FIFO on the same seeds.

    PYTHONPATH=build/python python3 examples/python/learned_rule.py DATA_SET_FOLDER OUT_FOLDER
    ... --quick     a few minutes of everything, to see that it runs

DATA_SET_FOLDER is a folder holding SMT2020_HVLM; the engine writes the data set's machine-set
files beside it when they are missing. OUT_FOLDER must not hold an earlier search's results.
"""
import argparse
import csv
import json
import multiprocessing
import pathlib
import time

import numpy as np

import corvex

# Per job: the features the rule weighs, each divided by a scale that makes it about 1.
FEATURES = ["steps_left", "cr_min", "waited_max_hours", "setup_needed", "setup_minutes",
            "batch_fill", "lots", "priority", "due_days"]
SCALES = np.array([100.0, 10.0, 24.0, 1.0, 60.0, 1.0, 4.0, 30.0, 30.0], dtype=np.float32)
ACTIONS = 9


class LinearRule:
    """Scores = features @ weights + rank weight x the rule's order; the highest score wins."""

    def __init__(self, weights):
        self.weights = np.asarray(weights, dtype=np.float32)
        self.by_feature = self.weights[:-1] / SCALES
        self.rank = self.weights[-1] * np.arange(ACTIONS, dtype=np.float32)

    def __call__(self, obs, offered):
        scores = obs.reshape(ACTIONS, len(FEATURES)) @ self.by_feature + self.rank
        return int(np.argmax(scores[:offered]))


def make_env(data_set, seed, warm_up_days, days):
    groups = corvex.DispatchEnv(data_set, areas=["Implant"]).tool_groups
    return corvex.DispatchEnv(data_set, groups=groups, observation=FEATURES, actions=ACTIONS,
                              rank="fifo", days=days, warm_up_days=warm_up_days, seed=seed,
                              single_choices=False)


def play(env, rule, start=None):
    """Runs the rule to the end of the run (from a snapshot, if given); the summary figures."""
    if start is None:
        obs, info = env.reset()
    else:
        env.restore(start[0])
        obs, info = start[1], start[2]
    terminated = info["offered"] == 0
    while not terminated:
        obs, _, terminated, _, info = env.step(rule(obs, info["offered"]))
    return env.figures()


# ---- the search, in worker processes that each keep the training seeds' warm-ups ----

_worker = {}


def _start_worker(data_set, seeds, warm_up_days, days):
    for seed in seeds:
        env = make_env(data_set, seed, warm_up_days, days)
        obs, info = env.reset()
        _worker[seed] = (env, (env.snapshot(), obs, info))


def _evaluate(job):
    weights, seed = job
    env, start = _worker[seed]
    f = play(env, LinearRule(weights), start)
    return f["wip_mean_lots"], f["wip_end_lots"], f["lots_out"]


def fitness(results, fifo):
    """Lower is better: mean WIP, twice the WIP left above FIFO's, and 20 lots of WIP for every
    lot finished fewer than FIFO."""
    return np.mean([mean + 2.0 * max(0, end - fifo_end) + 20.0 * max(0, fifo_out - out)
                    for (mean, end, out), (_, fifo_end, fifo_out) in zip(results, fifo)])


def search(args, log):
    seeds = args.train_seeds
    dims = len(FEATURES) + 1
    rng = np.random.default_rng(args.search_seed)
    mean = np.zeros(dims)
    sigma, rate = args.sigma, args.rate
    pool = multiprocessing.get_context("fork").Pool(
        args.processes, _start_worker, (args.data_set, seeds, args.warm_up_days, args.days))
    jobs = lambda w: [(w, s) for s in seeds]  # noqa: E731
    fifo = pool.map(_evaluate, jobs(mean))
    best = (fitness(fifo, fifo), mean.copy())
    log(f"FIFO on the training seeds: mean WIP {np.mean([w for w, _, _ in fifo]):.1f}, "
        f"lots out {[out for _, _, out in fifo]}")
    started = time.monotonic()
    for generation in range(args.generations):
        if time.monotonic() - started > args.minutes * 60:
            log(f"stopped after {generation} generations: the {args.minutes} minutes are up")
            break
        noise = rng.standard_normal((args.population // 2, dims))
        candidates = np.concatenate([mean + sigma * noise, mean - sigma * noise, [mean]])
        results = pool.map(_evaluate, [j for w in candidates for j in jobs(w)])
        scores = np.array([fitness(results[i * len(seeds):(i + 1) * len(seeds)], fifo)
                           for i in range(len(candidates))])
        for score, w in zip(scores, candidates):
            if score < best[0]:
                best = (score, w.copy())
        # Antithetic pairs, ranks instead of raw scores: steps that noise in one pair cannot swing.
        ranks = np.argsort(np.argsort(-scores[:-1])) / (len(scores) - 2) - 0.5
        half = len(noise)
        gradient = ((ranks[:half] - ranks[half:]) @ noise) / (len(noise) * sigma)
        mean = mean + rate * gradient
        log(f"generation {generation + 1}: centre {scores[-1]:.1f}, best so far {best[0]:.1f} "
            f"(FIFO {fitness(fifo, fifo):.1f}), {time.monotonic() - started:.0f} s")
    pool.close()
    return best[1], time.monotonic() - started


# ---- the year on seeds the search never saw ----

def _year(job):
    data_set, seed, policy, weights, warm_up_days, days, out = job
    if policy == "learned":
        env = make_env(data_set, seed, warm_up_days, days)
        figures = play(env, LinearRule(weights))
        tables = {name: env.table(name) for name in ("summary", "lots")}
    else:
        flags = (f"-t {(warm_up_days + days) * 1440} -use {warm_up_days * 1440} -seed {seed} "
                 f"-rank {'fifo' if policy == 'fifo' else 'cr'} -out {policy}_{seed}")
        sim = corvex.Simulation(data_set, flags)
        sim.run()
        figures = sim.figures()
        tables = {"summary": {k: [v] for k, v in figures.items()}, "lots": sim.lots()}
    for name, table in tables.items():
        write_csv(pathlib.Path(out) / f"{policy}_{seed}_{name}.csv", table)
    return policy, seed, figures


def write_csv(path, columns):
    names = list(columns)
    rows = zip(*(list(columns[n]) for n in names))
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(names)
        writer.writerows(rows)


COLUMNS = [("mean cycle time (d)", "cycle_time_mean_days"), ("p95 (d)", "cycle_time_p95_days"),
           ("lots out per day", "lots_out_per_day"), ("late lots (%)", "late_pct"),
           ("mean WIP (lots)", "wip_mean_lots")]


def report(results, out, log):
    by = {}
    for policy, seed, figures in results:
        by.setdefault(policy, {})[seed] = figures
    seeds = sorted(by["fifo"])
    lines = ["| rule | " + " | ".join(c for c, _ in COLUMNS) + " |",
             "|---" * (len(COLUMNS) + 1) + "|"]
    for policy in ("fifo", "cr", "learned"):
        cells = [np.mean([by[policy][s][k] or 0.0 for s in seeds]) for _, k in COLUMNS]
        lines.append(f"| {policy} | " + " | ".join(f"{v:.3f}" for v in cells) + " |")
    for other in ("fifo", "cr"):
        cells = []
        for _, k in COLUMNS:
            d = np.array([(by["learned"][s][k] or 0.0) - (by[other][s][k] or 0.0) for s in seeds])
            half = 1.96 * d.std(ddof=1) / np.sqrt(len(d)) if len(d) > 1 else float("nan")
            cells.append(f"{d.mean():+.3f} ± {half:.3f}")
        lines.append(f"| learned - {other} (paired) | " + " | ".join(cells) + " |")
    ct = {p: np.mean([by[p][s]["cycle_time_mean_days"] for s in seeds]) for p in by}
    tp = {p: np.mean([by[p][s]["lots_out_per_day"] for s in seeds]) for p in by}
    lines.append("")
    lines.append(f"Seeds {seeds}: mean cycle time {100 * (ct['learned'] / ct['fifo'] - 1):+.2f} % "
                 f"against FIFO at {100 * (tp['learned'] / tp['fifo'] - 1):+.2f} % throughput.")
    text = "\n".join(lines) + "\n"
    (pathlib.Path(out) / "comparison.md").write_text(text)
    log(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("data_sets", help="the folder that holds SMT2020_HVLM")
    parser.add_argument("out", help="the folder for the tables")
    parser.add_argument("--quick", action="store_true", help="a few minutes of everything")
    parser.add_argument("--minutes", type=float, default=25, help="of the search at most")
    parser.add_argument("--generations", type=int, default=40)
    parser.add_argument("--population", type=int, default=8)
    parser.add_argument("--sigma", type=float, default=0.5)
    parser.add_argument("--rate", type=float, default=0.5)
    parser.add_argument("--processes", type=int, default=2)
    parser.add_argument("--search-seed", type=int, default=1)
    args = parser.parse_args()
    args.data_set = str(pathlib.Path(args.data_sets) / "SMT2020_HVLM")
    if args.quick:
        args.train_seeds, args.test_seeds = [1], [101, 102]
        args.warm_up_days, args.days, args.generations, args.population = 20, 3, 2, 4
        year_warm_up, year = 10, 5
    else:
        args.train_seeds, args.test_seeds = [1, 2], [101, 102, 103, 104, 105]
        args.warm_up_days, args.days = 180, 60
        year_warm_up, year = 365, 365
    out = pathlib.Path(args.out)
    if not (pathlib.Path(args.data_set) / "tool.txt.1l").is_file():
        parser.error(f"{args.data_sets} holds no SMT2020_HVLM data set")
    out.mkdir(parents=True, exist_ok=True)
    # The log is made first and exclusively: a second search into the same folder, after this
    # one or beside it, stops here and leaves this one's tables alone.
    try:
        log_file = open(out / "learned_rule.log", "x")
    except FileExistsError:
        parser.error(f"{out} holds the results of an earlier search (learned_rule.log): "
                     "name another folder")

    def log(text):
        print(text, flush=True)
        log_file.write(text + "\n")
        log_file.flush()

    weights, seconds = search(args, log)
    log(f"search: {seconds / 60:.1f} minutes; weights "
        + ", ".join(f"{n} {w:+.3f}" for n, w in zip(FEATURES + ["rule order"], weights)))
    (out / "learned_rule.json").write_text(json.dumps(
        {"features": FEATURES, "scales": SCALES.tolist(), "weights": weights.tolist()}, indent=1))
    jobs = [(args.data_set, seed, policy, weights, year_warm_up, year, str(out))
            for seed in args.test_seeds for policy in ("fifo", "cr", "learned")]
    with multiprocessing.get_context("fork").Pool(args.processes) as pool:
        results = pool.map(_year, jobs)
    report(results, out, log)


if __name__ == "__main__":
    main()
