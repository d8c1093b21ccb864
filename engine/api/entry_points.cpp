// The 26 entry points: argument checks, one model per loaded library, and no exception ever
// crossing into the caller.
#include "brindale_version.h"
#include "corvex5.h"
#include "models/demo/fab.h"
#include "models/smt2020/testbed_run.h"
#include "reports/report_file.h"

#include <cstring>
#include <exception>
#include <memory>

namespace {

// Empty means no model: the entry points test this pointer before using the model and give their
// no-model result when it is null. Of the code here, _Corvex_Init fills it as its last step, and
// _Corvex_Init and _Corvex_UndoInit empty it.
std::unique_ptr<corvex::Simulation> g_fab;
corvex::Messenger g_messenger; // for texts sent while no model is built

// What a refusal calls the running call.
constexpr const char* kInitialisation = "an initialisation";
constexpr const char* kSimulation = "a simulation call";
constexpr const char* kUndo = "an undoing of the initialisation";
constexpr const char* kQuery = "a query";
constexpr const char* kOutput = "an output call";
constexpr const char* kReport = "a report call";
constexpr const char* kChange = "a change of the model";

// Entry points running now, and the outermost of them. A window handler called from inside a
// call (by any message it sends, the yield message above all) finds them set: it must not
// destroy, replace or advance the model under the running call.
int g_calls_running = 0;
// Non-null exactly while g_calls_running is above 0. It points at one of the string constants
// above, which live as long as the library, so keeping the bare pointer is enough.
const char* g_outermost_call = nullptr;

// The model's own messenger wins while a model exists. Once g_fab is emptied, texts go through
// g_messenger, which holds the window given to the latest _Corvex_Init that was not refused as
// nested.
const corvex::Messenger& messenger() {
    return g_fab ? g_fab->messenger() : g_messenger;
}

// True, after a status text, when this call runs inside another one.
bool refusedInsideAnotherCall(const char* what) {
    // guarded has already counted the calling entry point, so 1 means it is the outermost call and
    // 2 or more means it is nested.
    if (g_calls_running <= 1)
        return false;
    // g_outermost_call cannot be null here, since the count is above 1. An initialisation tried
    // from a status handler during _Corvex_Sim gives "Initialisation refused: a simulation call is
    // still running".
    messenger().status(std::string(what) + " refused: " + g_outermost_call + " is still running");
    return true;
}

// Runs an entry point's body: counted as a running call (`call` names it in refusals), and no
// exception crosses into the caller.
template <class F> int32_t guarded(const char* call, int32_t fallback, F&& body) noexcept {
    // Declared outside the try block, so the call still counts as running while a catch block
    // sends its error text. A handler reached by that text is therefore still treated as nested.
    struct Running {
        explicit Running(const char* call) {
            // The old count decides: the call that finds 0 records its name, and a nested one
            // leaves the outer name in place for refusals.
            if (g_calls_running++ == 0)
                g_outermost_call = call;
        }
        ~Running() {
            // Mirrors the constructor: the name is cleared when the outermost call leaves, whether
            // by a result or by way of an exception.
            if (--g_calls_running == 0)
                g_outermost_call = nullptr;
        }
    } running(call);
    try {
        return body();
    } catch (const std::exception& e) {
        // Building or sending the text can itself throw, and this function is noexcept, so an
        // exception escaping from here would end the process. The error text is given up instead.
        try {
            messenger().status(std::string("Corvex5 error: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    // Reached after an exception alone. Each entry point passes the value that it also returns for
    // a failure or a missing model, so the caller needs no extra case.
    return fallback;
}

// A text in a fixed caller buffer: usable only when it ends within the buffer.
bool boundedText(const char* text, std::size_t buffer) {
    // strnlen reads at most buffer bytes and returns buffer when it meets no NUL. With 256 bytes,
    // a text of 255 characters passes and one that fills all 256 is refused.
    return text != nullptr && ::strnlen(text, buffer) < buffer;
}

// A null address reads as 0, so _Corvex_Sim with no minutes asks for an advance of 0 minutes
// instead of crashing.
int32_t value(const int32_t* p) {
    return p != nullptr ? *p : 0;
}

// The fab of the model files, with the plug-in when -d asks for it; none after a status text
// when the plug-in cannot be loaded.
std::unique_ptr<corvex::Simulation> createDemoFab(const corvex::Options& options,
                                                  const char* input_dir, const char* output_dir) {
    auto fab = corvex::Fab::create(options, input_dir, output_dir, g_messenger);
    if (options.use_plugin) {
        std::string error;
        if (!fab->attachPlugin(corvex::engineFolder(), error)) {
            // The reason is sent here because the caller sees just a null pointer and adds no text
            // of its own. Returning also destroys the fab built so far.
            g_messenger.status("Initialisation failed: " + error);
            return nullptr;
        }
    }
    return fab;
}

} // namespace

extern "C" {

int32_t _Corvex_Init(const uint32_t* window, const char* command_line, const char* input_dir,
                     const char* output_dir, const int32_t* /*remote: we never open windows*/) {
    return guarded(kInitialisation, 1, [&]() -> int32_t {
        // Must come before the reset below, which would otherwise destroy the model that the outer
        // call is still using.
        if (refusedInsideAnotherCall("Initialisation"))
            return 1;
        // The earlier model goes before anything is checked, so a failed initialisation leaves no
        // model rather than the old one. It also makes messenger() fall back to g_messenger for
        // errors caught by guarded.
        g_fab.reset();
        // Set before the first check so that the refusals below reach the new window. A null
        // window address gives handle 0.
        g_messenger = corvex::Messenger(window != nullptr ? *window : 0);
        // The code below reads these as ordinary NUL-terminated texts, so their ends must be
        // proved first.
        if (!boundedText(command_line, CORVEX_COMMAND_LINE_BUFFER) ||
            !boundedText(input_dir, CORVEX_COMMAND_LINE_BUFFER) ||
            !boundedText(output_dir, CORVEX_COMMAND_LINE_BUFFER)) {
            g_messenger.status("Initialisation failed: the command line and the folders must "
                               "be texts of at most 255 characters");
            return 1;
        }
        if (const std::string problem = corvex::outputFolderProblem(output_dir); !problem.empty()) {
            g_messenger.status("Initialisation failed: " + problem);
            return 1;
        }
        const corvex::ParsedCommandLine parsed = corvex::parseCommandLine(command_line);
        // The version and the notes are sent before the error is looked at, so they appear even
        // when the command line is then refused.
        if (parsed.options.show_version)
            g_messenger.status("Corvex5 " BRINDALE_VERSION ", revision " BRINDALE_REVISION);
        for (const std::string& note : parsed.notes)
            g_messenger.status(note);
        if (!parsed.error.empty()) {
            g_messenger.status("Initialisation failed: " + parsed.error);
            return 1;
        }
        std::unique_ptr<corvex::Simulation> fab;
        // A model file error gets the "Initialisation failed" wording here. Other exceptions pass
        // on to guarded, which sends "Corvex5 error" and returns the same 1. In both cases g_fab
        // stays empty.
        try {
            fab = parsed.options.testbed.empty()
                      ? createDemoFab(parsed.options, input_dir, output_dir)
                      : corvex::TestbedRun::create(parsed.options, input_dir, output_dir,
                                                   g_messenger);
        } catch (const corvex::ModelFileError& e) {
            g_messenger.status(std::string("Initialisation failed: ") + e.what());
            return 1;
        }
        if (!fab)
            return 1;
        const corvex::Options& o = parsed.options;
        // Sent while the new model is still held locally: a handler that queries the engine on
        // this message gets the no-model results. The text also needs fab, so it must be built
        // before the move below.
        g_messenger.status("Corvex5 ready: " + std::to_string(fab->toolsetCount()) + " toolsets" +
                           (o.testbed.empty() ? "" : " of " + o.testbed) + ", " +
                           std::to_string(o.total_minutes) + " minutes to simulate" +
                           (o.use_plugin ? ", dispatch plug-in loaded" : ""));
        g_fab = std::move(fab);
        return 0;
    });
}

int32_t _Corvex_Sim(const int32_t* minutes, const char* command) {
    return guarded(kSimulation, -1, [&]() -> int32_t {
        if (refusedInsideAnotherCall("A nested simulation call"))
            return -1;
        if (!g_fab) {
            g_messenger.status("Corvex5 is not initialised");
            return -1;
        }
        // A null command is allowed and means no lot. The length is checked before parsing, which
        // reads up to the NUL.
        if (command != nullptr && !boundedText(command, CORVEX_COMMAND_TEXT_BUFFER)) {
            g_fab->messenger().status("Command text longer than 100 characters");
            return -1;
        }
        bool has_lot = false;
        corvex::NewLot lot;
        if (command != nullptr && !corvex::parseNewLotCommand(command, has_lot, lot)) {
            g_fab->messenger().status("Command text not understood; expected 1 process product "
                                      "wafers attribute priority step flowfactor");
            return -1;
        }
        // A command carries no start time, so the lot starts at the current time. If enterLot
        // refuses it and returns 0, the announcement is skipped but the simulation still advances.
        if (has_lot) {
            lot.start = g_fab->now();
            if (const int32_t number = g_fab->enterLot(lot); number > 0)
                g_fab->messenger().status("Lot " + std::to_string(number) + " entered");
        }
        return g_fab->simulate(value(minutes));
    });
}

int32_t _Corvex_GetToolsetCount(void) {
    // Queries skip refusedInsideAnotherCall, so a window handler may use them while another call
    // runs.
    return guarded(kQuery, 0, [] { return g_fab ? g_fab->toolsetCount() : 0; });
}

int32_t _Corvex_GetWip(void) {
    return guarded(kQuery, 0, [] { return g_fab ? g_fab->wip() : 0; });
}

int32_t _Corvex_GetBufferSize(const int32_t* toolset) {
    return guarded(kQuery, 0, [&] { return g_fab ? g_fab->bufferSize(value(toolset)) : 0; });
}

int32_t _Corvex_GetOutput(const int32_t* index) {
    return guarded(kOutput, 0, [&] {
        if (!g_fab)
            return 0;
        // The index is passed on unchecked, and the count is returned whatever it was. An index of
        // -1 thus serves to ask for the number alone.
        g_fab->reportOutput(value(index));
        return g_fab->outputCount();
    });
}

int32_t _Corvex_GetFinalOutput(void) {
    return guarded(kReport, -1, [] { return g_fab && g_fab->writeFinalOutput() ? 0 : -1; });
}

int32_t _Corvex_PrintLotStat(void) {
    return guarded(kReport, -1, [] { return g_fab && g_fab->writeLotStatus() ? 0 : -1; });
}

int32_t _Corvex_PrintFabStat(void) {
    return guarded(kReport, -1, [] { return g_fab && g_fab->writeFabStatus() ? 0 : -1; });
}

int32_t _Corvex_UndoInit(void) {
    return guarded(kUndo, 0, [] {
        // The result is 0 even when the call is refused, so the status text is the caller's sole
        // sign that the model is still there.
        if (!refusedInsideAnotherCall("Undoing the initialisation"))
            g_fab.reset();
        return 0;
    });
}

int32_t _Corvex_ChangeWip(const int32_t* wip) {
    return guarded(kChange, 0, [&] {
        if (g_fab)
            g_fab->changeWipLimit(value(wip));
        // Also returned with no model, so the result does not tell whether the limit was changed.
        return 0;
    });
}

int32_t _Corvex_MachineCount(const int32_t* toolset, const int32_t* count) {
    return guarded(kChange, -2, [&] {
        // The model's own result is passed through; -2 stands for both a missing model and an
        // exception.
        return g_fab ? g_fab->setMachineCount(value(toolset), value(count)) : -2;
    });
}

int32_t _Corvex_FindLot(const int32_t* lot) {
    return guarded(kQuery, corvex::kFindUnknown,
                   [&] { return g_fab ? g_fab->findLot(value(lot)) : corvex::kFindUnknown; });
}

int32_t _Corvex_ChangePrio(const int32_t* lot, const int32_t* priority) {
    return guarded(kChange, 0, [&] {
        if (g_fab)
            g_fab->changePriority(value(lot), value(priority));
        return 0;
    });
}

int32_t _Corvex_StoreLot(const int32_t* lot) {
    return guarded(kChange, 0, [&] {
        if (g_fab)
            g_fab->storeLot(value(lot));
        return 0;
    });
}

int32_t _Corvex_RetrieveLot(const int32_t* lot) {
    return guarded(kChange, 0, [&] {
        if (g_fab)
            g_fab->retrieveLot(value(lot));
        return 0;
    });
}

int32_t _Corvex_GetRecentBufAve(const int32_t* toolset) {
    return guarded(kQuery, 0, [&] { return g_fab ? g_fab->recentUse(value(toolset)) : 0; });
}

int32_t _Corvex_GetRecentBufInd(const int32_t* toolset, const int32_t* machine) {
    return guarded(kQuery, 0, [&] {
        return g_fab ? g_fab->recentMachineUse(value(toolset), value(machine)) : 0;
    });
}

int32_t _Corvex_SetMaintenance(const int32_t* toolset, const int32_t* machine,
                               const int32_t* time) {
    return guarded(kChange, 0, [&] {
        if (g_fab)
            g_fab->setMaintenance(value(toolset), value(machine), value(time));
        return 0;
    });
}

int32_t _Corvex_PrintProductStat(const int32_t* product) {
    return guarded(kReport, -1, [&] {
        if (!g_fab)
            return -1;
        // A product number is 0 or more in every model; a negative one would only name a file.
        if (value(product) < 0) {
            // Checked before the report is begun, so no file is written for such a product.
            g_fab->messenger().status("No product report: the product must be 0 or more, not " +
                                      std::to_string(value(product)));
            return -1;
        }
        return g_fab->writeProductStatus(value(product)) ? 0 : -1;
    });
}

int32_t _Corvex_SetStop(const int32_t* mode, const int32_t* lot_process_or_toolset,
                        const int32_t* step_or_size) {
    return guarded(kChange, 0, [&] {
        if (g_fab)
            g_fab->setStop(value(mode), value(lot_process_or_toolset), value(step_or_size));
        return 0;
    });
}

int32_t _Corvex_LoadRunSheet(const int32_t* process) {
    return guarded(kChange, -1, [&] { return g_fab ? g_fab->loadRunSheet(value(process)) : -1; });
}

int32_t _Corvex_LoadLot(const int32_t* process, const int32_t* product, const int32_t* attribute,
                        const int32_t* wafers, const int32_t* priority, const int32_t* step,
                        const int32_t* start_time, const int32_t* /*status_file*/,
                        const int32_t* flow_factor_x10, const uint8_t* save) {
    return guarded(kChange, 0, [&] {
        if (!g_fab)
            return 0;
        // Null addresses become 0 field by field through value(), and the ranges are left to
        // enterLot to judge.
        corvex::NewLot lot;
        lot.process = value(process);
        lot.product = value(product);
        lot.attribute = value(attribute);
        lot.wafers = value(wafers);
        lot.priority = value(priority);
        lot.step = value(step);
        // The caller gives minutes while the model's clock runs in ticks, hence the conversion.
        // _Corvex_Sim needs none because it takes now(), which is already in ticks.
        lot.start = corvex::minutesToTicks(value(start_time));
        lot.flow_factor_x10 = value(flow_factor_x10);
        // The flag is a single byte, unlike the 32-bit arguments, so value() cannot read it. A
        // null address means the lot is not saved.
        lot.save = save != nullptr && *save != 0;
        return g_fab->enterLot(lot);
    });
}

int32_t _Corvex_GetOutWafCount(void) {
    return guarded(kQuery, 0, [] { return g_fab ? g_fab->outWafers() : 0; });
}

int32_t _Corvex_GetLastUse(const int32_t* toolset) {
    return guarded(kQuery, 0, [&] { return g_fab ? g_fab->lastUse(value(toolset)) : 0; });
}

int32_t _Corvex_GetOutLotCount(void) {
    return guarded(kQuery, 0, [] { return g_fab ? g_fab->outLots() : 0; });
}

} // extern "C"
