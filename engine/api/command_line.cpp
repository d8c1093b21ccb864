#include "api/command_line.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace corvex {

bool parseInt32(std::string_view text, int32_t& out) {
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+' && text.size() > 1 && first[1] != '-')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last;
}

std::optional<std::string> readFlagValue(std::string_view text, std::string_view flag) {
    std::string_view s = text;
    for (auto at = s.find(flag); at != std::string_view::npos; at = s.find(flag)) {
        s.remove_prefix(at);
        if (s.size() > flag.size() && s[flag.size()] == ' ') {
            s.remove_prefix(flag.size() + 1);
            while (!s.empty() && s.front() == ' ')
                s.remove_prefix(1);
            return std::string(s.substr(0, s.find(' ')));
        }
        s.remove_prefix(1);
    }
    return std::nullopt;
}

namespace {

constexpr std::string_view kValueFlags[] = {
    "-in_strt", "-in_mset", "-out",          "-t",     "-use",          "-seed",       "-smt",
    "-rank",    "-reading", "-wip_interval", "-trace", "-trace_groups", "-trace_from", "-trace_to"};

// A series that long is no longer a series anyone reads, and would fill the memory.
constexpr int32_t kMaxWipIntervals = 1000000;

bool isValueFlag(std::string_view word) {
    for (auto f : kValueFlags)
        if (word == f)
            return true;
    return false;
}

// A file name inside the input or output folder: no folder part, so a command line can never
// read or write outside the folders it was given.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

struct ReadingSetting {
    std::string_view name;
    bool TestbedReading::*field;
};
constexpr ReadingSetting kReadingSettings[] = {
    {"breakdowns_interrupt", &TestbedReading::breakdowns_interrupt},
    {"uniform_whole_width", &TestbedReading::uniform_whole_width},
    {"time_limit_from_step_end", &TestbedReading::time_limit_from_step_end},
    {"transport", &TestbedReading::transport},
};

// Reads "NAME=on|off,..." into reading; the reason when it cannot.
std::string readReading(std::string_view value, TestbedReading& reading) {
    const std::string known = "breakdowns_interrupt, uniform_whole_width, "
                              "time_limit_from_step_end or transport";
    if (value.empty())
        return "The -reading flag needs NAME=on or NAME=off after a blank (NAME: " + known + ")";
    for (std::string_view item : splitWords(value, ",")) {
        const auto equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        const std::string_view state =
            equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
        const auto* setting = std::find_if(std::begin(kReadingSettings), std::end(kReadingSettings),
                                           [&](const ReadingSetting& s) { return s.name == name; });
        if (setting == std::end(kReadingSettings))
            return "The -reading flag knows " + known + ", not \"" + std::string(name) + "\"";
        if (state != "on" && state != "off")
            return "The -reading flag takes " + std::string(name) + "=on or " + std::string(name) +
                   "=off, not \"" + std::string(item) + "\"";
        reading.*setting->field = state == "on";
    }
    reading.named = true;
    return {};
}

// Reads "steps", "tools" or both, each with ".gz" for a compressed file; the reason when it
// cannot.
std::string readTrace(std::string_view value, results::TraceRequest& trace) {
    const std::string usage = "The -trace flag takes steps, tools or steps,tools (each may end in "
                              ".gz for a compressed file)";
    if (value.empty())
        return usage;
    for (std::string_view item : splitWords(value, ",")) {
        const bool gz = item.ends_with(".gz");
        if (gz)
            item.remove_suffix(3);
        if (item == "steps") {
            trace.steps = true;
            trace.steps_gz = gz;
        } else if (item == "tools") {
            trace.tools = true;
            trace.tools_gz = gz;
        } else {
            return usage + ", not \"" + std::string(value) + "\"";
        }
    }
    return {};
}

} // namespace

std::string TestbedReading::text() const {
    std::string out;
    for (const ReadingSetting& s : kReadingSettings)
        out += (out.empty() ? "" : ", ") + std::string(s.name) + (this->*s.field ? " on" : " off");
    return out;
}

std::vector<std::string_view> splitWords(std::string_view text, std::string_view blanks) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(blanks);
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const auto end = text.find_first_of(blanks);
        out.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    return out;
}

ParsedCommandLine parseCommandLine(std::string_view text) {
    ParsedCommandLine result;
    Options& o = result.options;
    o.text = text;

    auto integerFlag = [&](std::string_view flag, int32_t& target) {
        if (auto value = readFlagValue(text, flag)) {
            int32_t v = 0;
            if (parseInt32(*value, v)) {
                target = v;
            } else {
                result.noted.push_back({std::string(flag), *value});
                result.notes.push_back("Could not read the value of the " + std::string(flag) +
                                       " flag; using " + std::to_string(target));
            }
        }
    };
    auto nameFlag = [&](std::string_view flag, std::string& target) {
        if (auto value = readFlagValue(text, flag)) {
            if (value->empty()) {
                result.noted.push_back({std::string(flag), *value});
                result.notes.push_back("Could not read the value of the " + std::string(flag) +
                                       " flag; using " + (target.empty() ? "none" : target));
            } else if (!isPlainFileName(*value))
                result.error =
                    "The " + std::string(flag) + " flag needs a plain file name without a folder";
            else
                target = *value;
        }
    };

    nameFlag("-in_strt", o.lot_start_file);
    nameFlag("-in_mset", o.machine_set_file);
    o.machine_set_named = readFlagValue(text, "-in_mset").has_value();
    nameFlag("-smt", o.testbed);
    if (auto value = readFlagValue(text, "-rank")) {
        if (*value == "fifo" || *value == "cr")
            o.testbed_ranking = *value;
        else
            result.error = "The -rank flag takes fifo or cr";
    }
    if (auto value = readFlagValue(text, "-reading"); value && result.error.empty())
        result.error = readReading(*value, o.testbed_reading);
    if (auto value = readFlagValue(text, "-trace"); value && result.error.empty())
        result.error = readTrace(*value, o.trace);
    if (auto value = readFlagValue(text, "-trace_groups")) {
        for (const std::string_view group : splitWords(*value, ","))
            o.trace.groups.emplace_back(group);
        if (o.trace.groups.empty() && result.error.empty())
            result.error = "The -trace_groups flag needs toolset names, separated by commas";
    }
    for (const auto& [flag, bound] :
         {std::pair{"-trace_from", &o.trace.from}, std::pair{"-trace_to", &o.trace.to}}) {
        const auto value = readFlagValue(text, flag);
        int32_t minutes = 0;
        if (!value || !result.error.empty())
            continue;
        if (!parseInt32(*value, minutes) || minutes < 0)
            result.error =
                "The " + std::string(flag) + " flag needs a number of minutes, 0 or more";
        else
            *bound = minutesToTicks(minutes);
    }
    if (result.error.empty() && !o.trace.any() &&
        (!o.trace.groups.empty() || readFlagValue(text, "-trace_from") ||
         readFlagValue(text, "-trace_to")))
        result.error = "The -trace_groups, -trace_from and -trace_to flags limit a trace: they "
                       "need -trace";
    if (result.error.empty() && o.trace.to <= o.trace.from)
        result.error = "The trace ends (-trace_to) before it starts (-trace_from)";
    nameFlag("-out", o.output_name);
    integerFlag("-t", o.total_minutes);
    integerFlag("-use", o.warmup_minutes);
    integerFlag("-wip_interval", o.wip_interval);
    if (auto value = readFlagValue(text, "-seed")) {
        uint64_t seed = 0;
        const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seed);
        if (ec == std::errc() && end == value->data() + value->size() && !value->empty())
            o.seed = seed;
        else {
            result.noted.push_back({"-seed", *value});
            result.notes.push_back("Could not read the value of the -seed flag; using " +
                                   std::to_string(o.seed));
        }
    }

    const auto list = splitWords(text, " ");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view w = list[i];
        if (isValueFlag(w)) {
            ++i;
        } else if (w == "-d") {
            o.use_plugin = true;
        } else if (w == "-version") {
            o.show_version = true;
        } else if (w.size() > 2 && w.substr(0, 2) == "-p" && parseInt32(w.substr(2), o.prio_list)) {
        } else if (!w.empty() && w.front() == '-') {
            result.noted.push_back({std::string(w), {}});
            result.notes.push_back("Unknown flag " + std::string(w) + " ignored");
        }
    }

    // A -trace at the end has no value for the front end's reader, but is no less wrong.
    if (result.error.empty() && !o.trace.any() &&
        std::find(list.begin(), list.end(), "-trace") != list.end())
        result.error = readTrace({}, o.trace);
    if (result.error.empty() && o.total_minutes <= 0)
        result.error = "The total simulation time (-t) must be above 0 minutes";
    if (result.error.empty() && o.warmup_minutes < 0)
        result.error = "The warm-up time (-use) must not be negative";
    if (result.error.empty() && readFlagValue(text, "-wip_interval") && o.wip_interval <= 0)
        result.error = "The WIP series' interval (-wip_interval) must be above 0 minutes";
    if (result.error.empty() && o.wip_interval > 0 &&
        o.total_minutes / o.wip_interval > kMaxWipIntervals)
        result.error = "The -wip_interval flag gives more than " +
                       std::to_string(kMaxWipIntervals) + " intervals over the run";
    if (result.error.empty() && !o.testbed_ranking.empty() && o.testbed.empty())
        result.error = "The -rank flag applies to an SMT2020 data set (-smt) only";
    if (result.error.empty() && o.testbed_reading.named && o.testbed.empty())
        result.error = "The -reading flag applies to an SMT2020 data set (-smt) only: the demo "
                       "fab's files leave no such choice";
    return result;
}

} // namespace corvex
