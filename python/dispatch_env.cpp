// DispatchEnv and VectorEnv in Python: Gymnasium's method names and return shapes over the plain
// C++ environments, numpy arrays in and out, the GIL released while the engine runs.
#include "dispatch_env.h"

#include "numpy_tables.h"
#include "research/vector_env.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <limits>
#include <memory>
#include <optional>

namespace py = pybind11;
using namespace pybind11::literals;
using corvex::research::ArgumentError;
using corvex::research::EnvSettings;
using corvex::research::StepFigures;

namespace corvex::python {

namespace {

// Turns the dict's keys into attributes, so Python reads space.shape or space.n without the
// gymnasium package being imported here.
py::object namespaceOf(py::dict fields) {
    return py::module_::import("types").attr("SimpleNamespace")(**fields);
}

// The shape is the length of the observation the environment holds now, so the environment must
// already have a full-length one when this is called. The names entry is a pair: the layout's
// global part, then its per-job part.
py::object observationSpace(const research::DispatchEnv& env) {
    py::dict f;
    f["shape"] = py::make_tuple(env.observation().size());
    f["low"] = -std::numeric_limits<float>::infinity();
    f["high"] = std::numeric_limits<float>::infinity();
    f["dtype"] = py::module_::import("numpy").attr("float32");
    f["names"] = py::make_tuple(env.layout().global, env.layout().per_job);
    return namespaceOf(f);
}

py::object actionSpace(int32_t n) {
    py::dict f;
    f["n"] = n;
    f["shape"] = py::tuple();
    f["dtype"] = py::module_::import("numpy").attr("int64");
    return namespaceOf(f);
}

// This dict is the one argument a callable reward receives, and infoOf also returns it as
// step_figures, so renaming a key breaks users' reward functions.
py::dict figuresDict(const StepFigures& f) {
    py::dict d;
    d["minute"] = f.minute;
    d["lots_out"] = f.lots_out;
    d["on_time"] = f.on_time;
    d["total_out"] = f.total_out;
    d["wip"] = f.wip;
    return d;
}

// Without a base object numpy copies the data, so an array handed out earlier keeps its values
// when the environment steps on.
py::array_t<float> observationArray(const research::DispatchEnv& env) {
    const std::vector<float>& o = env.observation();
    return py::array_t<float>(static_cast<py::ssize_t>(o.size()), o.data());
}

// Builds the info dict that reset and step return from the environment's present state. It creates
// Python objects throughout, so the GIL must be held.
py::dict infoOf(const research::DispatchEnv& env) {
    py::dict info;
    // The division is done in double, so a time between two whole minutes keeps its fraction.
    info["minute"] = static_cast<double>(env.now()) / kTicksPerMinute;
    info["group"] = env.groupName();
    info["tool"] = env.tool();
    py::list lots;
    for (const std::vector<int32_t>& job : env.offeredLots())
        lots.append(py::cast(job));
    info["lots"] = lots;
    info["offered"] = env.offered();
    // The mask has one entry per possible action, and the first offered() of them are true. With 9
    // actions and 4 offered, entries 0 to 3 are true and 4 to 8 are false.
    py::array_t<bool> mask(env.actions());
    auto m = mask.mutable_unchecked<1>();
    for (int32_t k = 0; k < env.actions(); ++k)
        m(k) = k < env.offered();
    info["action_mask"] = mask;
    // Once the run has ended there is no decision left to follow the rule on, which -1 marks.
    info["rule_action"] = env.terminated() ? -1 : research::DispatchEnv::kRuleAction;
    info["decisions"] = env.decisions();
    info["seed"] = env.seed();
    info["step_figures"] = figuresDict(env.stepFigures());
    return info;
}

// Reads an argument that may be None, one name or a list of names; None becomes an empty list. The
// `argument` text only labels the error.
std::vector<std::string> names(const py::object& value, const char* argument) {
    if (value.is_none())
        return {};
    // A single name is handled before the list cast, because pybind11 refuses to convert a str to
    // a vector.
    if (py::isinstance<py::str>(value))
        return {value.cast<std::string>()};
    try {
        return value.cast<std::vector<std::string>>();
    } catch (const py::cast_error&) {
        throw ArgumentError(argument, "must be a name or a list of names");
    }
}

// The arguments both classes take, read into the C++ settings; a callable reward is kept apart.
struct Arguments {
    EnvSettings settings;
    // Stays a null object, not None, when the reward is given by name; the step methods test it to
    // decide whether to call back into Python.
    py::object reward_function;
};

// Copies the Python arguments into plain C++ settings, so that the engine can later run without
// the GIL. Only the types of the name lists and of the reward are checked here; the values are
// passed on as they are.
Arguments readArguments(const std::string& data_set, const py::object& groups,
                        const py::object& areas, int32_t actions, const py::object& observation,
                        const py::object& reward, double days, double warm_up_days, uint64_t seed,
                        const std::string& rank, const std::string& flags, bool single_choices) {
    Arguments a;
    EnvSettings& s = a.settings;
    s.data_set = data_set;
    s.groups = names(groups, "groups");
    s.areas = names(areas, "areas");
    s.actions = actions;
    s.observation = names(observation, "observation");
    // For a callable the engine's own reward is set to "none", since step overwrites the engine's
    // figure with the callable's result.
    if (PyCallable_Check(reward.ptr())) {
        s.reward = "none";
        a.reward_function = reward;
    } else if (py::isinstance<py::str>(reward)) {
        s.reward = reward.cast<std::string>();
    } else {
        throw ArgumentError("reward", "must be a name or a callable");
    }
    s.days = days;
    s.warm_up_days = warm_up_days;
    s.seed = seed;
    s.rank = rank;
    s.flags = flags;
    s.single_choices = single_choices;
    return a;
}

// One environment as Python sees it. Its reset and step read the arguments under the GIL, release
// it only while the engine runs, and take it back to build the results.
class PyDispatchEnv {
public:
    // The spaces are declared before env_ and so are constructed first, as null objects; they are
    // filled in the body, where env_ exists and can be asked for its sizes.
    explicit PyDispatchEnv(Arguments a)
        : env_(a.settings), reward_function_(std::move(a.reward_function)) {
        observation_space = observationSpace(env_);
        action_space = actionSpace(env_.actions());
    }

    py::tuple reset(std::optional<uint64_t> seed, const py::object& /*options*/) {
        {
            // The inner scope ends before the return value is built, because observationArray and
            // infoOf need the GIL. If the engine throws, the destructor takes the GIL back during
            // unwinding, before pybind11 turns the exception into a Python one. The seed is a
            // plain C++ value by now, so no Python object is touched while unlocked.
            py::gil_scoped_release unlocked;
            env_.reset(seed);
        }
        return py::make_tuple(observationArray(env_), infoOf(env_));
    }

    // Returns Gymnasium's five values: observation, reward, terminated, truncated, info. Truncated
    // is the constant false, so the end of a run is reported as termination. The action is
    // converted first, so one that int() refuses leaves the environment where it was.
    py::tuple step(const py::object& action) {
        const int64_t a = actionOf(action);
        double reward = 0;
        {
            py::gil_scoped_release unlocked;
            reward = env_.step(a);
        }
        // The environment has already advanced when the callable runs, so an exception from it, or
        // a result that is not a number, does not undo the step.
        if (reward_function_)
            reward = reward_function_(figuresDict(env_.stepFigures())).cast<double>();
        return py::make_tuple(observationArray(env_), reward, env_.terminated(), false,
                              infoOf(env_));
    }

    // Reads the summary table as one row, so it gives single values by name where table() gives
    // columns.
    py::dict figures() const { return rowDict(tableText("summary")); }
    py::dict table(const std::string& name) const { return columnsDict(tableText(name)); }

    std::shared_ptr<const research::DispatchEnv::Snapshot> snapshot() const {
        return env_.snapshot();
    }
    void restore(const std::shared_ptr<const research::DispatchEnv::Snapshot>& s) {
        // None from Python arrives as an empty pointer, so it must be refused before the
        // dereference below.
        if (!s)
            throw ArgumentError("snapshot", "is None");
        env_.restore(*s);
    }

    // Goes through Python's int(), so numpy integer scalars work as well as int. An object that
    // int() refuses, such as None, raises error_already_set; that exception has taken the pending
    // Python error with it, so repr can be called to build the message.
    static int64_t actionOf(const py::object& action) {
        try {
            return py::int_(action).cast<int64_t>();
        } catch (const py::error_already_set&) {
            throw ArgumentError("action", "must be a whole number, not " +
                                              py::repr(action).cast<std::string>());
        }
    }

    const research::DispatchEnv& env() const { return env_; }
    py::object observation_space, action_space;

private:
    // The CSV text of NAME_`name`.csv.
    TableText tableText(const std::string& name) const {
        // The leading underscore makes the match cover a whole word: "lots" finds a name ending in
        // "_lots.csv" but not one ending in "_slots.csv". For "wip" the ending has 8 characters,
        // so in the 11-character "run_wip.csv" the comparison starts at position 3. The size test
        // also demands something before the underscore. An unknown name is reported with the list
        // of tables.
        const std::string ending = "_" + name + ".csv";
        for (auto& table : env_.tables())
            if (table.first.size() > ending.size() &&
                table.first.compare(table.first.size() - ending.size(), ending.size(), ending) == 0)
                return std::move(table);
        throw ArgumentError("name", "no table is called " + name +
                                        "; tables: summary, lots, products, toolsets, wip");
    }

    research::DispatchEnv env_;
    py::object reward_function_;
};

// Several environments stepped by one call, with results stacked along a first axis of length n.
// The engine's part runs without the GIL; the reward callable, if there is one, then runs under
// it, one environment after another.
class PyVectorEnv {
public:
    // One environment is built from the settings and handed to vector_ together with the count.
    // Moving the callable out of `a` first leaves a.settings untouched.
    PyVectorEnv(int32_t n, Arguments a)
        : reward_function_(std::move(a.reward_function)),
          vector_(research::DispatchEnv(a.settings), n) {
        // Environment 0 gives the sizes for the whole vector, here and in observations() and
        // infos(), so there must be at least one environment and they must agree in width and
        // number of actions.
        const research::DispatchEnv& first = vector_.env(0);
        // With 4 environments of 20 numbers the batch shape is (4, 20), while
        // single_observation_space below has shape (20).
        observation_space =
            namespaceOf(py::dict("shape"_a = py::make_tuple(n, first.observation().size()),
                                 "low"_a = -std::numeric_limits<float>::infinity(),
                                 "high"_a = std::numeric_limits<float>::infinity(),
                                 "dtype"_a = py::module_::import("numpy").attr("float32")));
        action_space =
            namespaceOf(py::dict("n"_a = first.actions(), "shape"_a = py::make_tuple(n),
                                 "dtype"_a = py::module_::import("numpy").attr("int64")));
        single_observation_space = observationSpace(first);
        single_action_space = actionSpace(first.actions());
    }

    py::tuple reset(std::optional<uint64_t> seed, const py::object& /*options*/) {
        {
            py::gil_scoped_release unlocked;
            vector_.reset(seed);
        }
        return py::make_tuple(observations(), infos());
    }

    // The array flags make pybind11 convert other number types to int64 and lay them out
    // contiguously, so actions.data() can be read as a plain C array.
    py::tuple step(const py::array_t<int64_t, py::array::c_style | py::array::forcecast>& actions) {
        const auto n = static_cast<py::ssize_t>(vector_.size());
        // Checked before the engine reads n values through a raw pointer. A column of shape (n, 1)
        // is refused as well, although it holds n numbers.
        if (actions.ndim() != 1 || actions.shape(0) != n)
            throw ArgumentError("actions", "must be " + std::to_string(n) + " whole numbers");
        // Both arrays are created while the GIL is held and start uninitialized; vector_.step
        // writes the results straight into their buffers.
        py::array_t<double> rewards(n);
        py::array_t<bool> ended(n);
        {
            py::gil_scoped_release unlocked;
            vector_.step(actions.data(), rewards.mutable_data(), ended.mutable_data());
        }
        // Taken after the step, so for an environment whose run just ended it describes the new
        // run, as do the observations returned below.
        py::dict info = infos();
        if (reward_function_) {
            auto r = rewards.mutable_unchecked<1>();
            for (py::ssize_t i = 0; i < n; ++i) {
                const auto k = static_cast<int32_t>(i);
                // An environment whose run ended has already been reset, so its own step figures
                // belong to the new run; the finished run's last step has to come from
                // finalFigures.
                const StepFigures& f =
                    ended.at(i) ? vector_.finalFigures(k) : vector_.env(k).stepFigures();
                r(i) = reward_function_(figuresDict(f)).cast<double>();
            }
        }
        py::array_t<bool> truncated(n);
        // A new numpy array holds whatever was in its memory, so the constant false must be
        // written out.
        std::fill(truncated.mutable_data(), truncated.mutable_data() + n, false);
        return py::make_tuple(observations(), rewards, ended, truncated, info);
    }

    const research::DispatchEnv& env(int32_t i) const {
        if (i < 0 || i >= vector_.size())
            throw ArgumentError("index", "must be 0 to " + std::to_string(vector_.size() - 1));
        return vector_.env(i);
    }
    int32_t size() const { return vector_.size(); }

    py::object observation_space, action_space, single_observation_space, single_action_space;

private:
    // Copies the observations into one new array, a row per environment. With a width of 20,
    // environment 2 starts at float 40. An observation longer than environment 0's would run into
    // the next row.
    py::array_t<float> observations() const {
        const auto n = static_cast<std::size_t>(vector_.size());
        const std::size_t width = vector_.env(0).observation().size();
        py::array_t<float> obs({n, width});
        float* out = obs.mutable_data();
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<float>& o = vector_.env(static_cast<int32_t>(i)).observation();
            std::copy(o.begin(), o.end(), out + i * width);
        }
        return obs;
    }

    // Gymnasium's vector form: each key an array over the environments.
    py::dict infos() const {
        // Unlike infoOf, this gives a small set of keys that fit in fixed-size arrays; lots, group
        // and step figures are left out.
        const auto n = static_cast<py::ssize_t>(vector_.size());
        const int32_t actions = vector_.env(0).actions();
        py::array_t<bool> mask({n, static_cast<py::ssize_t>(actions)});
        py::array_t<int32_t> offered(n), rule(n);
        py::array_t<double> minute(n);
        auto m = mask.mutable_unchecked<2>();
        for (py::ssize_t i = 0; i < n; ++i) {
            const research::DispatchEnv& e = vector_.env(static_cast<int32_t>(i));
            for (int32_t k = 0; k < actions; ++k)
                m(i, k) = k < e.offered();
            offered.mutable_at(i) = e.offered();
            // There is no -1 case as in infoOf, because an ended environment has been reset and is
            // at a decision of its new run.
            rule.mutable_at(i) = research::DispatchEnv::kRuleAction;
            minute.mutable_at(i) = static_cast<double>(e.now()) / kTicksPerMinute;
        }
        py::dict info;
        info["action_mask"] = mask;
        info["offered"] = offered;
        info["rule_action"] = rule;
        info["minute"] = minute;
        return info;
    }

    py::object reward_function_;
    research::VectorEnv vector_;
};

} // namespace

void bindDispatchEnv(py::module_& m) {
    // The shared_ptr holder matches what snapshot() returns, so Python shares ownership and a
    // snapshot can outlive the environment it came from. No constructor is bound, so Python code
    // obtains one only through snapshot().
    py::class_<research::DispatchEnv::Snapshot, std::shared_ptr<research::DispatchEnv::Snapshot>>(
        m, "EnvSnapshot",
        "The whole state of a DispatchEnv in memory: pass it to restore() of this environment or "
        "of another with the same arguments.");

    // Both constructors read their common arguments through this one function. pybind11 pairs the
    // py::arg entries with the C++ parameters by position, so a new argument must take the same
    // place in both lambdas and both lists. The defaults are also written out twice and have to be
    // changed together.
    const auto init = [](const std::string& data_set, const py::object& groups,
                         const py::object& areas, int32_t actions, const py::object& observation,
                         const py::object& reward, double days, double warm_up_days, uint64_t seed,
                         const std::string& rank, const std::string& flags, bool single_choices) {
        return readArguments(data_set, groups, areas, actions, observation, reward, days,
                             warm_up_days, seed, rank, flags, single_choices);
    };

    py::class_<PyDispatchEnv>(m, "DispatchEnv",
                              "A data set's dispatch decisions as an environment.")
        .def(py::init([init](const std::string& data_set, const py::object& groups,
                             const py::object& areas, int32_t actions,
                             const py::object& observation, const py::object& reward, double days,
                             double warm_up_days, uint64_t seed, const std::string& rank,
                             const std::string& flags, bool single_choices) {
                 // pybind11 takes ownership of the returned unique_ptr, which is its default
                 // holder for a bound class.
                 return std::make_unique<PyDispatchEnv>(
                     init(data_set, groups, areas, actions, observation, reward, days, warm_up_days,
                          seed, rank, flags, single_choices));
             }),
             py::arg("data_set"), py::kw_only(), py::arg("groups") = py::none(),
             py::arg("areas") = py::none(), py::arg("actions") = 9,
             py::arg("observation") = "default", py::arg("reward") = "lots_out",
             py::arg("days") = 30.0, py::arg("warm_up_days") = 0.0, py::arg("seed") = 20201,
             py::arg("rank") = "", py::arg("flags") = "", py::arg("single_choices") = true)
        .def("reset", &PyDispatchEnv::reset, py::kw_only(), py::arg("seed") = py::none(),
             py::arg("options") = py::none())
        .def("step", &PyDispatchEnv::step, py::arg("action"))
        .def("figures", &PyDispatchEnv::figures,
             "The run's summary figures, as NAME_summary.csv defines them, over the run so far.")
        .def("table", &PyDispatchEnv::table, py::arg("name"),
             "A result table of the run so far (summary, lots, products, toolsets, wip) as a dict "
             "of numpy columns.")
        .def("snapshot", &PyDispatchEnv::snapshot)
        .def("restore", &PyDispatchEnv::restore, py::arg("snapshot"))
        .def_readonly("observation_space", &PyDispatchEnv::observation_space)
        .def_readonly("action_space", &PyDispatchEnv::action_space)
        .def_property_readonly("minute",
                               [](const PyDispatchEnv& e) {
                                   return static_cast<double>(e.env().now()) / kTicksPerMinute;
                               })
        .def_property_readonly("decisions",
                               [](const PyDispatchEnv& e) { return e.env().decisions(); })
        .def_property_readonly("tool_groups",
                               [](const PyDispatchEnv& e) { return e.env().toolGroups(); })
        .def_property_readonly("areas", [](const PyDispatchEnv& e) { return e.env().areas(); });

    py::class_<PyVectorEnv>(m, "VectorEnv",
                            "n DispatchEnv stepped together in C++ on every core; an environment "
                            "whose run ends is reset at once.")
        .def(py::init([init](int32_t n, const std::string& data_set, const py::object& groups,
                             const py::object& areas, int32_t actions,
                             const py::object& observation, const py::object& reward, double days,
                             double warm_up_days, uint64_t seed, const std::string& rank,
                             const std::string& flags, bool single_choices) {
                 // The count comes ahead of the shared arguments and is not part of the settings;
                 // it goes only to the vector.
                 return std::make_unique<PyVectorEnv>(
                     n, init(data_set, groups, areas, actions, observation, reward, days,
                             warm_up_days, seed, rank, flags, single_choices));
             }),
             py::arg("n"), py::arg("data_set"), py::kw_only(), py::arg("groups") = py::none(),
             py::arg("areas") = py::none(), py::arg("actions") = 9,
             py::arg("observation") = "default", py::arg("reward") = "lots_out",
             py::arg("days") = 30.0, py::arg("warm_up_days") = 0.0, py::arg("seed") = 20201,
             py::arg("rank") = "", py::arg("flags") = "", py::arg("single_choices") = true)
        .def("reset", &PyVectorEnv::reset, py::kw_only(), py::arg("seed") = py::none(),
             py::arg("options") = py::none())
        .def("step", &PyVectorEnv::step, py::arg("actions"))
        .def_property_readonly("num_envs", &PyVectorEnv::size)
        .def_readonly("observation_space", &PyVectorEnv::observation_space)
        .def_readonly("action_space", &PyVectorEnv::action_space)
        .def_readonly("single_observation_space", &PyVectorEnv::single_observation_space)
        .def_readonly("single_action_space", &PyVectorEnv::single_action_space);

    // ArgumentError reaches Python as ValueError and StateError as RuntimeError. Another exception
    // type passes out of this function, on which pybind11 tries the translators registered
    // earlier, so its standard conversions still apply.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const ArgumentError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const research::StateError& e) {
            PyErr_SetString(PyExc_RuntimeError, e.what());
        }
    });
}

} // namespace corvex::python
