// One simulation owned by a Python object: the model the entry points build for the same folder
// and flags, its status texts kept instead of sent to a window, and the tables of its results
// computed when asked, as the final report computes them. Plain C++; the module maps its
// errors to Python's.
#pragma once

#include "api/command_line.h"
#include "models/common/simulation.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvex {
class Fab;
class TestbedRun;
} // namespace corvex

namespace corvex::python {

// The flags cannot be used (ValueError).
class FlagsError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
// The folder, or the model file that tells what it holds, is not there (FileNotFoundError).
class FolderMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The folder names a file (NotADirectoryError).
class NotAFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Run {
public:
    // folder: an SMT2020 data set (it holds tool.txt.1l), run as -smt NAME from the folder
    // that holds it; else a model folder of the demo fab, or with -smt in the flags the folder
    // that holds the data set. flags: the engine's command line; as on the console, a model
    // run without -in_strt releases lot_sequence.strt. Throws FlagsError, FolderMissing,
    // NotAFolder, ModelFileError (naming the folder) or std::runtime_error.
    Run(const std::filesystem::path& folder, const std::string& flags);
    ~Run();
    Run(const Run&) = delete; // the window procedure points into it
    Run& operator=(const Run&) = delete;

    int64_t minute() const;
    int64_t endMinute() const { return options_.total_minutes; }
    bool finished() const { return minute() >= endMinute(); }
    int32_t wip() const { return simulation_->wip(); }
    // "demo" or the data set's name.
    const std::string& model() const { return model_; }

    // Advances by up to `minutes`, not past the end; returns the minutes advanced.
    int32_t advance(int32_t minutes);

    // The status texts so far, without the progress texts.
    const std::vector<std::string>& messages() const { return messages_; }

    // The file name and CSV text of a result table as of now: "summary", "products", "lots",
    // "toolsets" or "wip". Throws std::invalid_argument for another name.
    const std::pair<std::string, std::string>& table(std::string_view name);

private:
    // Registered for as long as the simulation that sends to it lives.
    class Window {
    public:
        explicit Window(std::vector<std::string>& texts);
        ~Window();
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;
        uint32_t handle() const { return handle_; }

    private:
        uint32_t handle_;
    };
    // One run at a time may hold the plug-in: its state serves the queues of one fab.
    class PluginClaim {
    public:
        PluginClaim() = default;
        ~PluginClaim();
        void claim(const std::string& flags);
        PluginClaim(const PluginClaim&) = delete;
        PluginClaim& operator=(const PluginClaim&) = delete;

    private:
        bool held_ = false;
    };

    Options options_;
    std::string model_;
    std::vector<std::string> messages_;
    Window window_;
    PluginClaim plugin_;
    std::unique_ptr<Simulation> simulation_;
    const Fab* fab_ = nullptr;
    const TestbedRun* testbed_ = nullptr;

    uint64_t advances_ = 0; // calls that may have changed the state
    uint64_t tables_made_at_ = 0;
    std::vector<std::pair<std::string, std::string>> tables_; // file name, text
};

} // namespace corvex::python
