"""The dispatch environment: the rule's action reproduces the console's run, snapshots replay,
bad input raises a named error and leaves the environment usable, environments share nothing."""
import numpy as np
import pytest

import corvex
from conftest import same_value


@pytest.fixture
def hvlm(data_sets):
    return data_sets / "SMT2020_HVLM"


def implant(hvlm, **arguments):
    settings = dict(groups=["Implant_128"], days=2, warm_up_days=1, seed=5)
    settings.update(arguments)
    return corvex.DispatchEnv(str(hvlm), **settings)


@pytest.mark.parametrize("arguments, flags", [
    ({}, "-seed 5"),
    ({"areas": ["Diffusion"], "rank": "cr", "single_choices": False}, "-seed 5 -rank cr"),
])
def test_the_rules_action_reproduces_the_console_run(hvlm, data_sets, console, arguments, flags):
    env = implant(hvlm, **arguments)
    obs, info = env.reset()
    steps = 0
    terminated = False
    while not terminated:
        assert info["action_mask"][info["rule_action"]]
        obs, reward, terminated, truncated, info = env.step(info["rule_action"])
        assert not truncated
        steps += 1
    assert steps > 50
    expected = console(data_sets, f"-smt SMT2020_HVLM -t 4320 -use 1440 {flags}", "job")
    figures = env.figures()
    row = expected["summary"][0]
    assert figures["lots_out"] == int(row["lots_out"]) > 0
    assert figures["cycle_time_mean_days"] == float(row["cycle_time_mean_days"])
    lots = env.table("lots")
    for column, values in lots.items():
        texts = [r[column] for r in expected["lots"]]
        assert len(values) == len(texts)
        assert all(same_value(t, v) for t, v in zip(texts, values)), column


def test_observations_and_spaces(hvlm):
    env = implant(hvlm, observation="pyscfabsim", reward="pyscfabsim2", actions=9)
    assert env.observation_space.shape == (4 + 9 * 9,)
    assert env.action_space.n == 9
    obs, info = env.reset()
    assert obs.dtype == np.float32 and obs.shape == env.observation_space.shape
    assert info["group"] == "Implant_128"
    offered = info["offered"]
    assert 1 <= offered <= 9 and len(info["lots"]) == offered
    per_job = obs[4:].reshape(9, 9)
    assert (per_job[offered:] == -1000).all(), "jobs not offered are padded"
    assert (per_job[:offered, 7] >= 0).all() and (per_job[:offered, 7] <= 1).all()
    rewards = []
    while len(rewards) < 300:
        obs, reward, terminated, truncated, info = env.step(0)
        rewards.append(reward)
    assert set(rewards) <= {0.0} | {1000.0 * k for k in range(1, 100)}
    assert sum(rewards) > 0, "lots finish and pay"


def test_a_callable_reward_sees_the_step_figures(hvlm):
    seen = []

    def reward(figures):
        seen.append(figures)
        return figures["lots_out"] * 2.0

    env = implant(hvlm, reward=reward)
    env.reset()
    total = sum(env.step(0)[1] for _ in range(200))
    assert len(seen) == 200 and total == 2.0 * sum(f["lots_out"] for f in seen)


def test_snapshot_and_restore_give_identical_continuations(hvlm):
    env = implant(hvlm, observation="pyscfabsim", reward="pyscfabsim2")
    env.reset(seed=11)
    rng = np.random.default_rng(1)

    def play(e, steps):
        trace = []
        info = {"offered": e.step(0)[4]["offered"]}
        for _ in range(steps):
            obs, reward, terminated, _, info = e.step(int(rng.integers(info["offered"])))
            trace.append((obs.tobytes(), reward, info["minute"], tuple(map(tuple, info["lots"]))))
            if terminated:
                break
        return trace, e.figures()

    snapshot = env.snapshot()
    state = rng.bit_generator.state
    first = play(env, 400)
    rng.bit_generator.state = state
    env.restore(snapshot)
    assert play(env, 400) == first

    other = implant(hvlm, observation="pyscfabsim", reward="pyscfabsim2")
    rng.bit_generator.state = state
    other.restore(snapshot)
    assert play(other, 400) == first
    with pytest.raises(ValueError, match="snapshot"):
        implant(hvlm, actions=3).restore(snapshot)


@pytest.mark.parametrize("arguments, named", [
    ({"groups": ["Implant_999"]}, "groups"),
    ({"groups": [], "areas": ["Nowhere"]}, "areas"),
    ({"actions": 0}, "actions"),
    ({"observation": ["colour"]}, "observation"),
    ({"reward": "money"}, "reward"),
    ({"reward": 3}, "reward"),
    ({"days": -1}, "days"),
])
def test_bad_arguments_name_themselves(hvlm, arguments, named):
    with pytest.raises(ValueError, match=f"^{named}"):
        implant(hvlm, **arguments)


def test_bad_actions_raise_and_leave_the_environment_usable(hvlm):
    env = implant(hvlm, days=0.5, warm_up_days=0)
    with pytest.raises(RuntimeError, match="reset"):
        env.step(0)
    obs, info = env.reset()
    for action in (-1, 9, info["offered"] if info["offered"] < 9 else -2, "two", 1.5j):
        with pytest.raises(ValueError, match="action"):
            env.step(action)
    np.testing.assert_array_equal(env.step(0)[0].shape, obs.shape)
    terminated = False
    while not terminated:
        terminated = env.step(0)[2]
    with pytest.raises(RuntimeError, match="reset"):
        env.step(0)
    env.reset()
    env.step(0)


def test_two_environments_do_not_share_state(hvlm):
    a, b = implant(hvlm), implant(hvlm)
    a.reset(seed=1)
    b.reset(seed=1)
    for _ in range(300):
        a.step(0)
    assert b.decisions == 0 and b.minute < a.minute
    obs_b = b.step(0)[0]
    c = implant(hvlm)
    c.reset(seed=1)
    np.testing.assert_array_equal(c.step(0)[0], obs_b)


def test_a_vector_of_environments_steps_together_and_resets_what_ends(hvlm):
    vec = corvex.VectorEnv(2, str(hvlm), groups=["Implant_128"], days=0.5, seed=3)
    obs, info = vec.reset()
    assert obs.shape == (2, vec.single_observation_space.shape[0])
    single = implant(hvlm, days=0.5, warm_up_days=0, seed=4)
    single_obs, _ = single.reset()
    np.testing.assert_array_equal(obs[1], single_obs)
    ended = 0
    for _ in range(20000):
        obs, rewards, terminated, truncated, info = vec.step(np.zeros(2, dtype=np.int64))
        ended += terminated.sum()
        if ended >= 2:
            break
    assert ended >= 2
    assert info["action_mask"].shape == (2, 9)
    with pytest.raises(ValueError, match="actions"):
        vec.step(np.array([0, 50]))
