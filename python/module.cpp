// The module _corvex: Simulation over Run, result tables as columns of numpy arrays, and every
// C++ exception a Python one. The GIL is released while the engine runs, so that other Python
// threads (and other simulations) go on.
#include "dispatch_env.h"
#include "models/common/model_files.h"
#include "numpy_tables.h"
#include "run.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <optional>

namespace py = pybind11;
using corvex::python::columnsDict;
using corvex::python::rowDict;
using corvex::python::Run;

namespace {

// Engine calls between which Python looks for Ctrl-C: a simulated day takes milliseconds.
constexpr int32_t kMinutesPerCall = 1440;

// A Python object over a Run. While run() has released the GIL, another thread may call in:
// everything but the running call is refused then.
class Simulation {
public:
    Simulation(const std::filesystem::path& folder, const std::string& flags)
        : run_(std::make_unique<Run>(folder, flags)) {}

    // Each Python entry point of this class comes through here, so a call made while run() is
    // inside the engine gets a RuntimeError instead of reading state that is changing.
    Run& idle() {
        if (running_)
            throw std::runtime_error("the Simulation is running in another thread");
        return *run_;
    }

    int64_t run(std::optional<int64_t> minute) {
        Run& r = idle();
        const int64_t now = r.minute();
        // None means the end, and a later minute is cut back to it: with an end of 3000, run(5000)
        // stops at 3000. On a run already at its end the same call skips the loop and returns 3000
        // instead of raising.
        const int64_t target = std::min(minute.value_or(r.endMinute()), r.endMinute());
        // Tested before the comparison with now, so that -5 is refused as negative and not as a
        // step back in time.
        if (minute && *minute < 0)
            throw py::value_error("minute " + std::to_string(*minute) + ": must not be negative");
        if (target < now)
            throw py::value_error("minute " + std::to_string(*minute) +
                                  ": the simulation is at minute " + std::to_string(now) +
                                  " already and cannot go back");
        running_ = true;
        // Clears running_ on each way out, exceptions included; otherwise one Ctrl-C would leave
        // the object refusing calls for good. The GIL is held again by then, as the release below
        // ends with its inner block.
        struct Done {
            bool& running;
            ~Done() { running = false; }
        } done{running_};
        while (r.minute() < target) {
            // From minute 0 to 3000 the steps are 1440, 1440 and 120, if the engine advances as
            // far as asked.
            const auto step =
                static_cast<int32_t>(std::min<int64_t>(target - r.minute(), kMinutesPerCall));
            int32_t advanced = 0;
            {
                // Nothing in this block may touch Python objects. Leaving it, also by an
                // exception, takes the GIL back.
                py::gil_scoped_release release;
                advanced = r.advance(step);
            }
            // A signal handler has raised, and its exception goes to the caller. The steps already
            // done stay, so a later run() goes on from the minute reached.
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
            // Without this, an engine that stops short of the target would keep the loop going
            // forever.
            if (advanced == 0)
                break;
        }
        return r.minute();
    }

    // The values are copied into new Python objects, so a dict handed out earlier does not change
    // when the run goes on.
    py::dict table(std::string_view name) { return columnsDict(idle().table(name)); }
    py::dict figures() { return rowDict(idle().table("summary")); }

    std::string repr() {
        Run& r = idle();
        return "<corvex.Simulation " + r.model() + " at minute " + std::to_string(r.minute()) +
               " of " + std::to_string(r.endMinute()) + ", WIP " + std::to_string(r.wip()) + ">";
    }

private:
    // Held by pointer because Run can be neither copied nor moved: its window registration points
    // to its messages.
    std::unique_ptr<Run> run_;
    // Read and written with the GIL held, which is why a plain bool is enough.
    bool running_ = false;
};

} // namespace

PYBIND11_MODULE(_corvex, m) {
    m.doc() = "The Corvex5 engine in this process: the demo fab and the SMT2020 data sets.";

    // Static, because the translator below captures nothing and is called long after this function
    // has returned.
    static py::exception<corvex::ModelFileError> model_file_error(m, "ModelFileError",
                                                                  PyExc_RuntimeError);
    // An exception without a handler here leaves the lambda, and pybind11 tries its next
    // translator: FlagsError becomes a ValueError that way, through its base
    // std::invalid_argument. The folder errors need handlers of their own, or their base
    // std::runtime_error would make them RuntimeError.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const corvex::ModelFileError& e) {
            model_file_error(e.what());
        } catch (const corvex::python::FolderMissing& e) {
            PyErr_SetString(PyExc_FileNotFoundError, e.what());
        } catch (const corvex::python::NotAFolder& e) {
            PyErr_SetString(PyExc_NotADirectoryError, e.what());
        }
    });

    py::class_<Simulation>(m, "Simulation",
                           "A run of the demo fab or an SMT2020 data set in this process.")
        .def(py::init<const std::filesystem::path&, const std::string&>(), py::arg("folder"),
             py::arg("flags") = "",
             "A run of the model in `folder` (a demo model folder or an SMT2020 data set) "
             "with the engine's command line `flags`.")
        .def("run", &Simulation::run, py::arg("minute") = py::none(),
             "Runs to `minute` (to the end of the run when None, never past it); returns the "
             "minute reached.")
        .def_property_readonly("minute", [](Simulation& s) { return s.idle().minute(); })
        .def_property_readonly("end_minute", [](Simulation& s) { return s.idle().endMinute(); })
        .def_property_readonly("finished", [](Simulation& s) { return s.idle().finished(); })
        .def_property_readonly("wip", [](Simulation& s) { return s.idle().wip(); })
        .def(
            "messages", [](Simulation& s) { return s.idle().messages(); },
            "The engine's status texts so far (warnings, files written, the end of the run).")
        .def("figures", &Simulation::figures,
             "The summary row of the results as of now: column name -> value (None where the "
             "run has no such figure).")
        .def(
            "lots", [](Simulation& s) { return s.table("lots"); },
            "Every lot finished after the warm-up: column name -> numpy array.")
        .def(
            "products", [](Simulation& s) { return s.table("products"); },
            "Per product and class: column name -> numpy array.")
        .def(
            "toolsets", [](Simulation& s) { return s.table("toolsets"); },
            "Per toolset (tool group): column name -> numpy array.")
        .def(
            "wip_series", [](Simulation& s) { return s.table("wip"); },
            "Per sampling interval: column name -> numpy array.")
        .def(
            "unfinished", [](Simulation& s) { return s.table("unfinished"); },
            "Every lot still in the fab: column name -> numpy array.")
        .def("__repr__", &Simulation::repr);

    corvex::python::bindDispatchEnv(m);
}
