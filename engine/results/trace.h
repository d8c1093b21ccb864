// Traces of a run, written as it goes and never held in memory: one row per lot step done
// (NAME_steps.csv) and one per state interval of each tool (NAME_tool_states.csv), limited to
// some toolsets and a span of time. A file name ending in ".gz" is written gzip-compressed.
// The models call in only where a trace is on, so a run without one pays a null check.
#pragma once

#include "kernel/sim_time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::results {

// What the command line asks to trace.
struct TraceRequest {
    bool steps = false, tools = false;
    bool steps_gz = false, tools_gz = false;
    std::vector<std::string> groups; // toolset names; empty: every toolset
    Ticks from = 0;
    Ticks to = kNeverTraced;

    static constexpr Ticks kNeverTraced = INT64_MAX;
    bool any() const { return steps || tools; }
};

// One CSV file written through a buffer, plain or gzip by its name. After the first failure
// it writes nothing more and keeps the reason, which names the file.
class TraceFile {
public:
    TraceFile(std::string path, std::string_view header);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Room for a row of at most `bytes`: where to write it. Rows are written straight into the
    // buffer, field by field, without a string between.
    char* row(std::size_t bytes) {
        if (used_ + bytes > buffer_.size())
            drain(bytes);
        return buffer_.data() + used_;
    }
    void rowEnds(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    // Hands what is buffered to the system; closing also ends a gzip stream, which a reader
    // needs whole.
    void flush();
    void close();
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kBlock = 1 << 18;
    // Writes out the buffer and makes room for `bytes` more.
    void drain(std::size_t bytes = 0);
    void fail(const std::string& what, int error_number);

    std::string path_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::string error_;
    std::FILE* plain_ = nullptr;
    void* packed_ = nullptr; // a gzFile
};

enum class ToolState : uint8_t { Idle, Busy, Setup, Down, Maintenance };
const char* toolStateName(ToolState state); // "idle", "busy", ...

// A lot step as a model hands it over at its end.
struct TracedStep {
    std::string_view lot;
    int32_t product = 0, step = 0, toolset = 0, tool = 0, wafers = 0;
    int64_t batch = -1; // -1: the model has no batches
    Ticks queue_entry = 0, start = 0, end = 0;
    Ticks setup = -1; // -1: the model has no setups
};

class Trace {
public:
    // Opens the files STEM_steps.csv and STEM_tool_states.csv (STEM: folder and output name);
    // the reason in error when a toolset name or a file is wrong.
    static std::unique_ptr<Trace> open(const TraceRequest& asked, const std::string& stem,
                                       const std::vector<std::string>& toolsets,
                                       std::string& error);

    bool tools() const { return tools_ != nullptr; }
    bool traces(int32_t toolset) const { return groups_[static_cast<std::size_t>(toolset)]; }

    void stepDone(const TracedStep& s);
    // A tool leaves a state it has been in since `since`; a working tool set up until
    // `setup_until` first.
    void toolLeft(int32_t toolset, int32_t tool, ToolState state, Ticks since, Ticks setup_until,
                  Ticks now);
    // For a model that keeps no state clock of its own: the tool enters `state` now.
    void toolEnters(int32_t toolset, int32_t tool, ToolState state, Ticks now);
    // The tools this trace keeps the state of, their current interval up to now.
    void toolsUpTo(Ticks now);

    // Writes out what is buffered, and closes the files at the end of the run. The reason the
    // trace is not whole, naming its file; empty when it is.
    std::string flush(bool at_end);

private:
    Trace(const TraceRequest& asked, const std::vector<std::string>& toolsets);
    struct ToolClock {
        ToolState state = ToolState::Idle;
        Ticks since = 0;
        Ticks written = 0; // rows reach up to here already
    };
    ToolClock& clock(int32_t toolset, int32_t tool);
    void interval(int32_t toolset, int32_t tool, ToolState state, Ticks start, Ticks end);

    Ticks from_, to_;
    std::vector<std::string> names_; // CSV fields already
    std::vector<bool> groups_;
    std::vector<std::vector<ToolClock>> clocks_;
    std::unique_ptr<TraceFile> steps_, tools_;
};

} // namespace corvex::results
