"""The Corvex5 engine in Python: run the demo fab or an SMT2020 data set in this process and
read its results as numpy arrays.

    import corvex
    sim = corvex.Simulation("/data/SMT2020_HVLM", "-t 86400 -use 43200")
    sim.run()
    print(sim.figures()["cycle_time_mean_days"])
"""
import numpy

from ._corvex import DispatchEnv, EnvSnapshot, ModelFileError, VectorEnv
from ._corvex import Simulation as _Simulation

__all__ = ["Simulation", "ModelFileError", "DispatchEnv", "VectorEnv", "EnvSnapshot", "to_pandas",
           "to_gymnasium"]

# Simulation.to_pandas(name) accepts these, each the name of the method that gives the table.
_TABLES = ("figures", "lots", "products", "toolsets", "wip_series", "unfinished")


def to_pandas(table):
    """A pandas DataFrame of a table as Simulation gives it: a dict of column name -> numpy
    array (lots(), products(), toolsets(), wip_series(), unfinished()) or the one row of
    figures()."""
    try:
        import pandas
    except ImportError as e:
        raise ImportError(
            "corvex.to_pandas needs pandas, which this Python cannot import: install it "
            "(Debian: apt install python3-pandas) or use the dict of numpy arrays as it is"
        ) from e
    if not isinstance(table, dict):
        raise TypeError(f"corvex.to_pandas takes a dict of columns, not {type(table).__name__}")
    if table and all(numpy.ndim(v) == 0 for v in table.values()):
        return pandas.DataFrame([table])
    return pandas.DataFrame(table)


class Simulation(_Simulation):
    __doc__ = _Simulation.__doc__

    def to_pandas(self, name):
        """The table `name` ("figures", "lots", "products", "toolsets", "wip_series" or
        "unfinished") as a pandas DataFrame."""
        if name not in _TABLES:
            raise ValueError(f'table "{name}": the tables are ' + ", ".join(_TABLES))
        return to_pandas(getattr(self, name)())


def to_gymnasium(env):
    """A gymnasium.Env over a DispatchEnv, where Gymnasium is installed (it is not packaged for
    Debian): its spaces as Gymnasium's, every call passed on."""
    try:
        import gymnasium
    except ImportError as e:
        raise ImportError(
            "corvex.to_gymnasium needs gymnasium, which this Python cannot import: install it "
            "(pip install gymnasium) or use the DispatchEnv as it is; it has the same methods"
        ) from e
    if not isinstance(env, DispatchEnv):
        raise TypeError(f"corvex.to_gymnasium takes a DispatchEnv, not {type(env).__name__}")

    class _Env(gymnasium.Env):
        def __init__(self):
            space = env.observation_space
            self.observation_space = gymnasium.spaces.Box(space.low, space.high, space.shape,
                                                          numpy.float32)
            self.action_space = gymnasium.spaces.Discrete(env.action_space.n)
            self.unwrapped_env = env

        def reset(self, *, seed=None, options=None):
            super().reset(seed=seed)
            return env.reset(seed=seed, options=options)

        def step(self, action):
            return env.step(action)

    return _Env()
