// A result table's CSV text as Python values: numpy columns, or the one row of a summary.
#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

namespace corvex::python {

// Column name -> numpy array (int64, float64 or object for texts).
pybind11::dict columnsDict(std::string_view csv_text);
// The first row: column name -> int, float, str, or None for a figure the run does not have.
pybind11::dict rowDict(std::string_view csv_text);

} // namespace corvex::python
