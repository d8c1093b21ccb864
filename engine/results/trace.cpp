/*
 * Writes the step and tool-state traces as CSV, plain or gzip-compressed. Trace picks what falls
 * into the asked toolsets and time span and formats it straight into a TraceFile's buffer: row()
 * is asked for room for an upper bound of characters, each put function returns the position after
 * its text, and rowEnds() takes the last one. drain() moves the buffer to the file. A failure is
 * not thrown but kept as text in the TraceFile, which discards its later rows; open() and flush()
 * pass the text on.
 */
#include "results/trace.h"

#include "results/result_tables.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace corvex::results {

namespace {

char* putInteger(char* out, int64_t value) {
    return std::to_chars(out, out + 24, value).ptr;
}

// As the tables write minutes: whole when exact, else up to three decimals.
char* putMinutes(char* out, Ticks t) {
    if (t < 0) {
        *out++ = '-';
        t = -t;
    }
    out = putInteger(out, t / kTicksPerMinute);
    int64_t part = t % kTicksPerMinute;
    if (part == 0)
        return out;
    *out++ = '.';
    // Zeros after the point are kept and trailing ones dropped: with 1000 ticks to a minute, 2050
    // ticks leave 50, which gives the digits 0 and 5, so 2.05. Going down by tens needs a power of
    // ten as ticks per minute.
    for (int64_t digit = kTicksPerMinute / 10; part > 0; digit /= 10) {
        *out++ = static_cast<char>('0' + part / digit);
        part %= digit;
    }
    return out;
}

// A field already in CSV form; a lot name is escaped as it is copied, twice its size at most.
char* putText(char* out, std::string_view field) {
    return std::copy(field.begin(), field.end(), out);
}
char* putName(char* out, std::string_view name) {
    if (name.find_first_of(",\"\r\n") == std::string_view::npos)
        return putText(out, name);
    return putText(out, csvField(name));
}

// The most a row's numbers and separators take, beside its texts.
constexpr std::size_t kRowNumbers = 256;

} // namespace

TraceFile::TraceFile(std::string path, std::string_view header)
    : path_(std::move(path)), buffer_(kBlock) {
    if (path_.ends_with(".gz")) {
        // Fast compression: a trace is large and written while the run waits.
        errno = 0;
        packed_ = gzopen(path_.c_str(), "wb1");
        if (packed_ == nullptr)
            fail("open", errno);
    } else {
        plain_ = std::fopen(path_.c_str(), "wb");
        if (plain_ == nullptr)
            fail("open", errno);
    }
    char* out = putText(row(header.size() + 1), header);
    *out++ = '\n';
    rowEnds(out);
}

TraceFile::~TraceFile() {
    close();
}

void TraceFile::fail(const std::string& what, int error_number) {
    if (!error_.empty())
        return;
    // zlib can fail without setting errno; the callers clear it beforehand, so 0 here means that
    // no system error was reported.
    error_ = "Could not " + what + " the trace " + path_ + ": " +
             (error_number != 0 ? std::strerror(error_number) : "the compression failed");
}

// After an error the bytes are discarded but used_ still returns to 0, so the run goes on without
// its trace. Growing the buffer can move it, so a position from an earlier row() must not be used
// after this call.
void TraceFile::drain(std::size_t bytes) {
    if (used_ > 0 && error_.empty()) {
        errno = 0;
        if (plain_ != nullptr) {
            if (std::fwrite(buffer_.data(), 1, used_, plain_) != used_)
                fail("write", errno);
        } else if (packed_ != nullptr) {
            const auto size = static_cast<unsigned>(used_);
            if (gzwrite(static_cast<gzFile>(packed_), buffer_.data(), size) !=
                static_cast<int>(size))
                fail("write", errno);
        }
    }
    used_ = 0;
    if (bytes > buffer_.size())
        buffer_.resize(bytes);
}

void TraceFile::flush() {
    drain();
    if (!error_.empty())
        return;
    errno = 0;
    if (plain_ != nullptr && std::fflush(plain_) != 0)
        fail("write", errno);
    // A sync flush lets a reader unpack everything up to here while the stream stays open for more
    // rows.
    if (packed_ != nullptr && gzflush(static_cast<gzFile>(packed_), Z_SYNC_FLUSH) != Z_OK)
        fail("write", errno);
}

void TraceFile::close() {
    drain();
    errno = 0;
    if (plain_ != nullptr && std::fclose(plain_) != 0)
        fail("write", errno);
    if (packed_ != nullptr && gzclose(static_cast<gzFile>(packed_)) != Z_OK)
        fail("write", errno);
    // The handles are gone even when closing reported an error; clearing them makes a second
    // close(), as from the destructor, do nothing.
    plain_ = nullptr;
    packed_ = nullptr;
}

const char* toolStateName(ToolState state) {
    switch (state) {
    case ToolState::Idle:
        return "idle";
    case ToolState::Busy:
        return "busy";
    case ToolState::Setup:
        return "setup";
    case ToolState::Down:
        return "down";
    case ToolState::Maintenance:
        return "maintenance";
    }
    return "?";
}

// With no groups asked for, every toolset starts as traced; otherwise none does, and open() turns
// on the named ones. The names are escaped once here, so rows can copy them with putText.
Trace::Trace(const TraceRequest& asked, const std::vector<std::string>& toolsets)
    : from_(asked.from), to_(asked.to), groups_(toolsets.size(), asked.groups.empty()),
      clocks_(toolsets.size()) {
    for (const std::string& name : toolsets)
        names_.push_back(csvField(name));
}

std::unique_ptr<Trace> Trace::open(const TraceRequest& asked, const std::string& stem,
                                   const std::vector<std::string>& toolsets, std::string& error) {
    std::unique_ptr<Trace> trace(new Trace(asked, toolsets));
    // Checked before a file is opened, so an unknown name neither creates nor overwrites one.
    for (const std::string& group : asked.groups) {
        const auto found = std::find(toolsets.begin(), toolsets.end(), group);
        if (found == toolsets.end()) {
            error =
                "The -trace_groups flag names \"" + group + "\", which is no toolset of the model";
            return nullptr;
        }
        trace->groups_[static_cast<std::size_t>(found - toolsets.begin())] = true;
    }
    const auto path = [&](const char* kind, bool gz) { return stem + kind + (gz ? ".gz" : ""); };
    if (asked.steps) {
        trace->steps_ = std::make_unique<TraceFile>(
            path("_steps.csv", asked.steps_gz),
            "lot,product,step,toolset,name,tool,batch,queue_entry_min,start_min,end_min,setup_min,"
            "wafers");
        error = trace->steps_->error();
    }
    if (asked.tools && error.empty()) {
        trace->tools_ = std::make_unique<TraceFile>(path("_tool_states.csv", asked.tools_gz),
                                                    "toolset,name,tool,state,start_min,end_min");
        error = trace->tools_->error();
    }
    return error.empty() ? std::move(trace) : nullptr;
}

void Trace::stepDone(const TracedStep& s) {
    // The step's end alone decides, both limits included: for a span of 100 to 200, a step from 90
    // to 100 is written whole and one from 150 to 201 not at all.
    if (!steps_ || !traces(s.toolset) || s.end < from_ || s.end > to_)
        return;
    const std::string& name = names_[static_cast<std::size_t>(s.toolset)];
    // Escaping at most doubles the lot name, and its two enclosing quotes come out of kRowNumbers.
    char* out = steps_->row(2 * s.lot.size() + name.size() + kRowNumbers);
    out = putName(out, s.lot);
    *out++ = ',';
    out = putInteger(out, s.product);
    *out++ = ',';
    out = putInteger(out, s.step);
    *out++ = ',';
    out = putInteger(out, s.toolset);
    *out++ = ',';
    out = putText(out, name);
    *out++ = ',';
    out = putInteger(out, s.tool);
    *out++ = ',';
    if (s.batch >= 0)
        out = putInteger(out, s.batch);
    *out++ = ',';
    out = putMinutes(out, s.queue_entry);
    *out++ = ',';
    out = putMinutes(out, s.start);
    *out++ = ',';
    out = putMinutes(out, s.end);
    *out++ = ',';
    if (s.setup >= 0)
        out = putMinutes(out, s.setup);
    *out++ = ',';
    out = putInteger(out, s.wafers);
    *out++ = '\n';
    steps_->rowEnds(out);
}

Trace::ToolClock& Trace::clock(int32_t toolset, int32_t tool) {
    auto& tools = clocks_[static_cast<std::size_t>(toolset)];
    if (static_cast<std::size_t>(tool) >= tools.size())
        tools.resize(static_cast<std::size_t>(tool) + 1);
    return tools[static_cast<std::size_t>(tool)];
}

// Unlike a step, an interval is cut to the time span: for 100 to 200, one from 80 to 150 becomes
// 100 to 150. Empty ones are dropped here, so callers need not test for them.
void Trace::interval(int32_t toolset, int32_t tool, ToolState state, Ticks start, Ticks end) {
    start = std::max(start, from_);
    end = std::min(end, to_);
    if (start >= end)
        return;
    const std::string& name = names_[static_cast<std::size_t>(toolset)];
    char* out = tools_->row(name.size() + kRowNumbers);
    out = putInteger(out, toolset);
    *out++ = ',';
    out = putText(out, name);
    *out++ = ',';
    out = putInteger(out, tool);
    *out++ = ',';
    out = putText(out, toolStateName(state));
    *out++ = ',';
    out = putMinutes(out, start);
    *out++ = ',';
    out = putMinutes(out, end);
    *out++ = '\n';
    tools_->rowEnds(out);
}

void Trace::toolLeft(int32_t toolset, int32_t tool, ToolState state, Ticks since, Ticks setup_until,
                     Ticks now) {
    if (!tools_ || !traces(toolset))
        return;
    ToolClock& c = clock(toolset, tool);
    // What a report wrote up to its moment is not written again.
    since = std::max(since, c.written);
    // Set only after `since` was raised to the old value; the other way round this interval would
    // come out empty.
    c.written = std::max(c.written, now);
    // Busy since 100 with setup until 130 and left at 180 gives setup 100 to 130 and busy 130 to
    // 180; left at 120, it gives only setup 100 to 120.
    if (state == ToolState::Busy && setup_until > since) {
        const Ticks setup_end = std::min(setup_until, now);
        interval(toolset, tool, ToolState::Setup, since, setup_end);
        since = setup_end;
    }
    interval(toolset, tool, state, since, now);
}

void Trace::toolEnters(int32_t toolset, int32_t tool, ToolState state, Ticks now) {
    if (!tools_ || !traces(toolset))
        return;
    ToolClock& c = clock(toolset, tool);
    // Writes the old state before it is overwritten. Passing c.since as the setup's end leaves no
    // setup to split off, and `c` stays valid because this tool's clock already exists.
    toolLeft(toolset, tool, c.state, c.since, c.since, now);
    c.state = state;
    c.since = now;
}

// Writes the states still going on without ending them. `written` makes a later call continue from
// here, so a state from 100 to 180 with a report at 150 gives two rows, 100 to 150 and 150 to 180.
void Trace::toolsUpTo(Ticks now) {
    if (!tools_)
        return;
    for (std::size_t t = 0; t < clocks_.size(); ++t)
        for (std::size_t m = 0; m < clocks_[t].size(); ++m) {
            const ToolClock& c = clocks_[t][m];
            toolLeft(static_cast<int32_t>(t), static_cast<int32_t>(m), c.state, c.since, c.since,
                     now);
        }
}

// Handles both files even if the first fails, and returns the first problem. States still going on
// are not written here: toolsUpTo must run before it for those.
std::string Trace::flush(bool at_end) {
    std::string problem;
    for (TraceFile* file : {steps_.get(), tools_.get()}) {
        if (file == nullptr)
            continue;
        at_end ? file->close() : file->flush();
        if (problem.empty())
            problem = file->error();
    }
    return problem;
}

} // namespace corvex::results
