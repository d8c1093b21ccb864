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

__all__ = ["Simulation", "ModelFileError", "DispatchEnv", "VectorEnv", "EnvSnapshot", "to_pandas"]

# Simulation.to_pandas(name) accepts these, each the name of the method that gives the table.
_TABLES = ("figures", "lots", "products", "toolsets", "wip_series")


def to_pandas(table):
    """A pandas DataFrame of a table as Simulation gives it: a dict of column name -> numpy
    array (lots(), products(), toolsets(), wip_series()) or the one row of figures()."""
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
        """The table `name` ("figures", "lots", "products", "toolsets" or "wip_series") as a
        pandas DataFrame."""
        if name not in _TABLES:
            raise ValueError(f'table "{name}": the tables are ' + ", ".join(_TABLES))
        return to_pandas(getattr(self, name)())
