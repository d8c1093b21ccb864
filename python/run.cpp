/*
 * Builds one engine run from a folder and flags, moves it on and hands out its results as CSV
 * texts. The constructor checks the input before it loads a model, then creates either a
 * TestbedRun or a Fab; simulation_ owns it, and the one of testbed_ and fab_ that is set tells
 * minute() and table() which kind it is. Status texts come in through a registered callback that
 * appends to messages_. advance() counts its calls, and table() compares that count to decide
 * whether its stored texts are still current.
 */
#include "run.h"

#include "batch_file.h"
#include "corvex5.h"
#include "models/common/model_files.h"
#include "models/demo/fab.h"
#include "models/smt2020/testbed_run.h"
#include "reports/report_text.h"
#include "reports/testbed_report.h"
#include "results/result_tables.h"
#include "wmsg.h"

#include <algorithm>
#include <system_error>

namespace corvex::python {

namespace fs = std::filesystem;

namespace {

// Shared by the whole process and never above 1, as claim() refuses a second holder. It has no
// lock, so claims and releases must not run at the same time.
int g_plugin_runs = 0;

std::string quoted(std::string_view what, std::string_view text) {
    return std::string(what) + " \"" + std::string(text) + "\"";
}

constexpr std::string_view kValueFlags[] = {"-in_strt", "-in_mset", "-out",  "-t",      "-use",
                                            "-seed",    "-smt",     "-rank", "-reading"};

bool isValueFlag(std::string_view word) {
    return std::find(std::begin(kValueFlags), std::end(kValueFlags), word) != std::end(kValueFlags);
}

// What the engine would only note and go on without: refused here, as the console refuses it.
std::string noteText(const NotedFlag& noted) {
    // The order matters: an unknown flag is named as such whatever its value, and only a known one
    // is told apart by an empty or an unreadable value.
    if (!isValueFlag(noted.flag))
        return "unknown flag " + noted.flag;
    if (noted.value.empty())
        return "the " + noted.flag + " flag needs a value after a blank";
    return "could not read the value \"" + noted.value + "\" of the " + noted.flag + " flag";
}

// The context is the vector that Window registered, and the cast relies on exactly that type.
intptr_t keepStatus(void* context, uint32_t msg, uintptr_t, intptr_t lparam) {
    // Progress texts are the only ones with '=': the messenger turns it into ':' in the others.
    const char* text = reinterpret_cast<const char*>(lparam);
    if (msg != CORVEX_MSG_STATUS || text == nullptr ||
        std::string_view(text).find('=') != std::string_view::npos)
        return 0;
    try {
        static_cast<std::vector<std::string>*>(context)->emplace_back(text);
    } catch (...) {
        // A text lost to a full memory must not unwind through the engine's C call.
    }
    return 0;
}

} // namespace

// The engine keeps the address of the vector, so it must outlive this object. In Run, messages_ is
// therefore declared before window_, and simulation_ after both: it is destroyed first, while its
// texts still have a place to go.
Run::Window::Window(std::vector<std::string>& texts)
    : handle_(RegisterWindowProc(&keepStatus, &texts)) {}

Run::Window::~Window() {
    UnregisterWindowProc(handle_);
}

// Throws before it changes anything, so a refused claim leaves held_ false and its destructor does
// not give back the claim of the other run.
void Run::PluginClaim::claim(const std::string& flags) {
    if (g_plugin_runs > 0)
        throw std::runtime_error(
            quoted("flags", flags) +
            ": another Simulation of this process uses the dispatch plug-in (-d), whose one "
            "state serves the queues of one fab; delete it first");
    ++g_plugin_runs;
    held_ = true;
}

// This also runs when the Run constructor fails after the claim, for example because the plug-in
// cannot be loaded, so a failed attempt does not block the next one.
Run::PluginClaim::~PluginClaim() {
    if (held_)
        --g_plugin_runs;
}

Run::Run(const fs::path& folder, const std::string& flags) : window_(messages_) {
    const std::string shown = folder.string();
    std::error_code ec;
    // With the error code, a path whose status cannot be read ends as FolderMissing below instead
    // of a filesystem_error.
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status))
        throw FolderMissing(quoted("folder", shown) + ": no such folder");
    if (!fs::is_directory(status))
        throw NotAFolder(quoted("folder", shown) + ": not a folder");

    const bool data_set = fs::exists(folder / "tool.txt.1l", ec);
    const bool smt_named = readFlagValue(flags, "-smt").has_value();
    std::string command_line = flags;
    std::string input_dir = folder.string();
    if (data_set && smt_named)
        throw FlagsError(quoted("flags", flags) +
                         ": -smt names a data set inside the folder, but " +
                         quoted("folder", shown) + " is a data set itself; leave -smt out");
    if (data_set) {
        const fs::path absolute = fs::absolute(folder).lexically_normal();
        // A trailing separator leaves the path without a file name, and parent_path() then drops
        // only the separator. Both /data/SetA and /data/SetA/ give the name SetA and the input
        // folder /data.
        const fs::path dir = absolute.has_filename() ? absolute : absolute.parent_path();
        const std::string name = dir.filename().string();
        if (name.find(' ') != std::string::npos)
            throw FlagsError(quoted("folder", shown) +
                             ": a data set's folder name must not hold a blank, as the engine's "
                             "-smt takes one word");
        command_line += " -smt " + name;
        input_dir = dir.parent_path().string();
    }

    // The engine passes over a last flag without its value, and the lot-start file the console
    // adds would become that value.
    if (const auto words = splitWords(flags, " "); !words.empty() && isValueFlag(words.back()))
        throw FlagsError(quoted("flags", flags) + ": the " + std::string(words.back()) +
                         " flag needs a value after a blank");
    ParsedCommandLine parsed =
        parseCommandLine(batch::engineCommandLine("Corvex5 " + command_line));
    if (!parsed.error.empty())
        throw FlagsError(quoted("flags", flags) + ": " + parsed.error);
    // Only the first note is reported; the caller sees the next one after correcting it.
    if (!parsed.noted.empty())
        throw FlagsError(quoted("flags", flags) + ": " + noteText(parsed.noted.front()));
    options_ = parsed.options;
    // The file name comes from the parsed options, so this test has to follow the parsing.
    if (options_.testbed.empty() && !fs::exists(folder / options_.machine_set_file, ec))
        throw FolderMissing(quoted("folder", shown) + " holds neither " +
                            options_.machine_set_file +
                            " (a model folder) nor tool.txt.1l (an "
                            "SMT2020 data set)");

    const Messenger messenger(window_.handle());
    try {
        // Claimed before the model is created, so a second plug-in run is refused without loading
        // anything.
        if (options_.use_plugin)
            plugin_.claim(flags);
        if (!options_.testbed.empty()) {
            auto run = TestbedRun::create(options_, input_dir, "", messenger);
            // Taken before the move, which passes on ownership but leaves the object where it is.
            // The pointer keeps the concrete type that simulation_ no longer shows.
            testbed_ = run.get();
            simulation_ = std::move(run);
            model_ = options_.testbed;
        } else {
            auto fab = Fab::create(options_, input_dir, "", messenger);
            if (options_.use_plugin) {
                std::string error;
                if (!fab->attachPlugin(engineFolder(), error))
                    throw std::runtime_error(quoted("flags", flags) +
                                             ": the dispatch plug-in cannot be loaded: " + error);
            }
            fab_ = fab.get();
            simulation_ = std::move(fab);
            model_ = "demo";
        }
    } catch (const ModelFileError& e) {
        // Thrown again under the same type, so the module's translation still applies, with the
        // folder put in front of the text.
        throw ModelFileError(quoted("folder", shown) + ": " + e.what());
    }
}

Run::~Run() = default;

int64_t Run::minute() const {
    return fab_ != nullptr ? fab_->elapsedMinutes() : testbed_->elapsedMinutes();
}

int32_t Run::advance(int32_t minutes) {
    // Counted before the call, so the stored tables are out of date even if simulate() throws
    // halfway.
    ++advances_;
    return simulation_->simulate(minutes);
}

const std::pair<std::string, std::string>& Run::table(std::string_view name) {
    // The test for empty covers the first request, when both counts are 0. Asking for lots and
    // then wip without an advance between them computes the figures once; after an advance all
    // tables are made anew, and references returned earlier no longer hold.
    if (tables_.empty() || tables_made_at_ != advances_) {
        const auto figures =
            fab_ != nullptr
                ? results::computeFigures(demoRunFacts(*fab_), fab_->statistics().results())
                : results::computeFigures(testbedRunFacts(*testbed_), testbed_->fab().results());
        tables_ = results::resultTables(*figures);
        tables_made_at_ = advances_;
    }
    // With the output name x, asking for wip looks for x_wip.csv.
    const std::string suffix = "_" + std::string(name) + ".csv";
    // The output name comes first, so only the whole name after it may match.
    for (const auto& table : tables_)
        if (table.first == options_.output_name + suffix)
            return table;
    throw std::invalid_argument(
        quoted("table", name) +
        ": the tables are summary, products, lots, toolsets, wip and unfinished");
}

} // namespace corvex::python
