/*
 * Runs one task from start to finish: loads the engine library, initialises it, simulates the
 * whole time in a single call, has the final output written and reads the figures back from the
 * tables on disk. Each step needs the one before it, and the first that fails ends the run with a
 * row holding its reason. Status texts and progress reach the caller's JobEvents through the
 * Listener while the engine works.
 */
#include "engine_job.h"

#include "engine_connection.h"
#include "job_figures.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace console {

namespace {

// Status texts and progress go on to the events.
class Listener final : public EngineListener {
public:
    explicit Listener(JobEvents& events) : events_(events) {}
    void progress(int32_t percent, int32_t wip) override { events_.progress(percent, wip); }
    void status(const std::string& text) override { events_.status(text); }
    void yield() override { events_.yield(); }

private:
    JobEvents& events_;
};

} // namespace

// An unreadable link gives an empty string rather than "/", so a caller can tell the failure from
// a real folder.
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
    // Returns a copy of row, so a failed row still carries the job, seed and folders that rowOf
    // filled in.
    const auto fail = [&](std::string error) {
        row.ok = false;
        row.error = std::move(error);
        return row;
    };

    for (const std::string& message : task.flagMessages)
        events.status(message);
    // create_directory makes one level only, so the parent must exist by now; a folder that is
    // already there is no error.
    if (task.ownFolder) {
        std::error_code ec;
        std::filesystem::create_directory(task.outputFolder, ec);
        if (ec)
            return fail("cannot make the output folder " + task.outputFolder + ": " + ec.message());
    }

    const std::string enginePath = engineFolder + kEngineFile;
    // Declared before the engine, so that it outlives the connection that reports to it.
    Listener listener(events);
    EngineConnection engine;
    std::string loaderError;
    std::vector<std::string> missing;
    if (!engine.load(enginePath, loaderError, missing))
        return fail(missing.empty()
                        ? "cannot load the engine: " + loaderError
                        : "the engine " + enginePath + " lacks the entry point " + missing.front());
    engine.listen(listener);

    // The clock starts after loading and stops once the final output is written, so the reading of
    // the tables is not counted.
    const auto started = std::chrono::steady_clock::now();
    events.yield();
    if (!engine.initialise(task.commandLine, task.inputFolder, task.outputFolder, false))
        return fail("the engine refused the job: " + engine.reasons());
    // From here on the engine holds a model, released on every way out.
    struct Release {
        EngineConnection& engine;
        ~Release() {
            const EngineConnection::Call call(engine);
            engine.api()._Corvex_UndoInit();
        }
    } release{engine};

    const std::array<char, CORVEX_COMMAND_TEXT_BUFFER> noCommand{};
    int32_t advanced = 0;
    {
        // The inner block ends this Call before reasons() is asked below.
        const EngineConnection::Call call(engine);
        advanced = engine.api()._Corvex_Sim(&task.totalMinutes, noCommand.data());
    }
    // Here a negative value is the failure; the final output below reports success as 0 and
    // failure as anything else.
    if (advanced < 0)
        return fail("the simulation stopped: " + engine.reasons());
    events.yield();
    int32_t written = 0;
    {
        const EngineConnection::Call call(engine);
        written = engine.api()._Corvex_GetFinalOutput();
    }
    if (written != 0)
        return fail("the final output was not written: " + engine.reasons());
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
