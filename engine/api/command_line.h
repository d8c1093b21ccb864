// The engine's command line: flags with values are found by the same rules as the front
// end's flag readers, so both always agree on -t, -use, -in_mset and -out.
#pragma once

#include "results/trace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

// How a data set's files are read where they leave a choice (-reading NAME=on|off,...); the
// defaults are the engine's own reading.
struct TestbedReading {
    bool breakdowns_interrupt = false;
    bool uniform_whole_width = true;
    bool time_limit_from_step_end = false;
    bool transport = true;
    bool named = false; // -reading was given

    // "breakdowns_interrupt off, uniform_whole_width on, ...": every setting, for headings.
    std::string text() const;
};

struct Options {
    std::string lot_start_file;                     // -in_strt; empty: no releases
    std::string machine_set_file = "mach_dat.mset"; // -in_mset
    bool machine_set_named = false;                 // -in_mset was given
    std::string testbed;                            // -smt: an SMT2020 data set's folder
    std::string testbed_ranking;                    // -rank: fifo or cr; empty: as its files say
    TestbedReading testbed_reading;                 // -reading
    std::string output_name = "corvex";             // -out
    int32_t total_minutes = 200000;                 // -t
    int32_t warmup_minutes = 0;                     // -use
    bool use_plugin = false;                        // -d
    int32_t prio_list = 0;                          // -pN
    uint64_t seed = 20201;                          // -seed
    int32_t wip_interval = 0;    // -wip_interval minutes; 0: as the run's length says
    results::TraceRequest trace; // -trace, -trace_groups, -trace_from, -trace_to
    bool show_version = false;   // -version
    std::string text;            // the whole command line, for the tables' provenance
};

// A flag the engine ignores or whose value it cannot read, and that value.
struct NotedFlag {
    std::string flag;
    std::string value;
};

struct ParsedCommandLine {
    Options options;
    std::vector<std::string> notes; // plain status texts: unknown flags, unreadable values
    std::vector<NotedFlag> noted;   // the flag of each note, in the same order
    std::string error;              // non-empty: the command line cannot be used
};

ParsedCommandLine parseCommandLine(std::string_view text);

// A whole decimal number of 32 bits, with an optional '+'.
bool parseInt32(std::string_view text, int32_t& out);

// The words of a text, separated by runs of the characters in blanks.
std::vector<std::string_view> splitWords(std::string_view text, std::string_view blanks);

// The front end's flag reader: nullopt when the flag is not followed directly by a blank
// anywhere in the text; otherwise the word after it (empty when only blanks follow).
std::optional<std::string> readFlagValue(std::string_view text, std::string_view flag);

} // namespace corvex
