// DispatchEnv, VectorEnv and their snapshots in the module _corvex.
#pragma once

#include <pybind11/pybind11.h>

namespace corvex::python {

void bindDispatchEnv(pybind11::module_& m);

} // namespace corvex::python
