/*
 * Turns the CSV text of a result table into a Python dict keyed by column name. Both public
 * functions let typedColumns parse the text and then convert by the kind of each column, one to
 * whole arrays and the other to the single values of the first row.
 */
#include "numpy_tables.h"

#include "tables.h"

#include <pybind11/numpy.h>

#include <cmath>

namespace py = pybind11;

namespace corvex::python {

namespace {

py::object columnArray(const Column& c) {
    switch (c.kind) {
    case Column::Kind::Integer:
        // Given no base object, pybind11 copies the data, so the array does not depend on the
        // Column.
        return py::array_t<int64_t>(static_cast<py::ssize_t>(c.integers.size()), c.integers.data());
    case Column::Kind::Real:
        return py::array_t<double>(static_cast<py::ssize_t>(c.reals.size()), c.reals.data());
    case Column::Kind::Text:
        break;
    }
    py::list texts(c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i)
        texts[i] = py::str(c.texts[i]);
    // The object dtype keeps Python strings; numpy would otherwise choose a fixed-width text type.
    return py::module_::import("numpy").attr("array")(texts, py::arg("dtype") = "object");
}

py::object cell(const Column& c, std::size_t row) {
    switch (c.kind) {
    case Column::Kind::Integer:
        return py::int_(c.integers[row]);
    case Column::Kind::Real:
        // NaN stands for a missing figure and becomes None here, while columnArray leaves it as
        // NaN.
        return std::isnan(c.reals[row]) ? py::none() : py::object(py::float_(c.reals[row]));
    case Column::Kind::Text:
        break;
    }
    return py::str(c.texts[row]);
}

} // namespace

py::dict columnsDict(const TableText& table) {
    py::dict out;
    for (const Column& c : typedColumns(table.second, table.first))
        out[py::str(c.name)] = columnArray(c);
    return out;
}

py::dict rowDict(const TableText& table) {
    py::dict out;
    // A table without rows still gives each column name, with None as its value.
    for (const Column& c : typedColumns(table.second, table.first))
        out[py::str(c.name)] = c.size() > 0 ? cell(c, 0) : py::none();
    return out;
}

} // namespace corvex::python
