// A result table's CSV text as Python values: numpy columns, or the one row of a summary.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace corvex::python {

// A table's file name and CSV text, as the run writes it.
using TableText = std::pair<std::string, std::string>;

// Column name -> numpy array (int64, float64 or object for texts).
pybind11::dict columnsDict(const TableText& table);
// The first row: column name -> int, float, str, or None for a figure the run does not have.
pybind11::dict rowDict(const TableText& table);

} // namespace corvex::python
