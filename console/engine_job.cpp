#include "engine_job.h"

#include "engine_api.h"
#include "job_figures.h"
#include "shared_library.h"
#include "status_text.h"
#include "wmsg.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace console {

namespace {

constexpr const char* kEngineFile = "libCorvex5.so";

using EngineText = std::array<char, CORVEX_COMMAND_LINE_BUFFER>;

EngineText engineText(const std::string& text) {
    EngineText buffer{};
    text.copy(buffer.data(), buffer.size() - 1);
    return buffer;
}

// The window the engine reports to: progress and status texts go on to the events; the figures
// come from the tables of the final output.
struct Listener {
    JobEvents& events;
    std::vector<std::string> statusTexts; // since the last engine call began

    std::string reasons() const {
        std::string text;
        for (const std::string& s : statusTexts)
            text += (text.empty() ? "" : "; ") + s;
        return text.empty() ? "the engine gave no reason" : text;
    }
};

intptr_t listen(void* context, uint32_t message, uintptr_t, intptr_t lparam) {
    Listener& listener = *static_cast<Listener*>(context);
    const char* text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case CORVEX_MSG_STATUS: {
        const std::string status = text != nullptr ? text : "";
        const run::StatusText parsed = run::parseStatusText(status);
        if (!parsed.progress) {
            listener.statusTexts.push_back(status);
            listener.events.status(status);
        } else if (parsed.percent && parsed.wip) {
            listener.events.progress(*parsed.percent, *parsed.wip);
        }
        break;
    }
    case CORVEX_MSG_YIELD:
        listener.events.yield();
        break;
    default:
        break;
    }
    return 0;
}

// Registered for the life of one task.
class Window {
public:
    explicit Window(Listener& listener) : handle_(RegisterWindowProc(&listen, &listener)) {}
    ~Window() { UnregisterWindowProc(handle_); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    uint32_t handle() const { return handle_; }

private:
    uint32_t handle_;
};

} // namespace

std::string programFolder() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : program.parent_path().string() + "/";
}

RunRow rowOf(const Task& task) {
    RunRow row;
    row.job = task.job;
    row.replication = task.replication;
    row.seed = task.seed;
    row.commandLine = task.commandLine;
    row.inputFolder = task.inputFolder;
    row.outputFolder = task.outputFolder;
    row.varied = task.varied;
    return row;
}

RunRow runTask(const Task& task, const std::string& engineFolder, JobEvents& events) {
    RunRow row = rowOf(task);
    const auto fail = [&](std::string error) {
        row.ok = false;
        row.error = std::move(error);
        return row;
    };

    for (const std::string& message : task.flagMessages)
        events.status(message);
    if (task.ownFolder) {
        std::error_code ec;
        std::filesystem::create_directory(task.outputFolder, ec);
        if (ec)
            return fail("cannot make the output folder " + task.outputFolder + ": " + ec.message());
    }

    const std::string enginePath = engineFolder + kEngineFile;
    platform::SharedLibrary library;
    if (!library.open(enginePath))
        return fail("cannot load the engine: " + library.error());
    EngineApi api;
    if (const auto missing = bindEngine(library, api); !missing.empty())
        return fail("the engine " + enginePath + " lacks the entry point " + missing.front());

    Listener listener{events, {}};
    Window window(listener);
    const uint32_t handle = window.handle();
    const int32_t remote = 0;
    const EngineText commandLine = engineText(task.commandLine);
    const EngineText inputFolder = engineText(task.inputFolder);
    const EngineText outputFolder = engineText(task.outputFolder);

    const auto started = std::chrono::steady_clock::now();
    events.yield();
    if (api._Corvex_Init(&handle, commandLine.data(), inputFolder.data(), outputFolder.data(),
                         &remote) != 0)
        return fail("the engine refused the job: " + listener.reasons());
    // From here on the engine holds a model, released on every way out.
    struct Release {
        EngineApi& api;
        ~Release() { api._Corvex_UndoInit(); }
    } release{api};

    listener.statusTexts.clear();
    const std::array<char, CORVEX_COMMAND_TEXT_BUFFER> noCommand{};
    if (api._Corvex_Sim(&task.totalMinutes, noCommand.data()) < 0)
        return fail("the simulation stopped: " + listener.reasons());
    listener.statusTexts.clear();
    events.yield();
    if (api._Corvex_GetFinalOutput() != 0)
        return fail("the final output was not written: " + listener.reasons());
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const TableFigures tables = readRunTables(task.outputFolder, task.outputName);
    if (!tables.error.empty())
        return fail("the final output's tables do not read: " + tables.error);
    if (!tables.hasFigures)
        return fail("the run gave no figures: " + tables.warning);
    for (const auto& [name, value] : tables.figures)
        setFigure(row, name, value);
    row.provenance = tables.provenance;
    setFigure(row, kWallSeconds, wall);
    row.ok = true;
    return row;
}

} // namespace console
