/*
 * Turns one command line into a ParsedCommandLine: the options, notes on what was ignored or left
 * at its default, and at most one error text. CommandLineReader first looks up the flags that take
 * a value by searching the whole text with readFlagValue(), then walks the separate words for the
 * other flags, and at the end checks values against their limits and each other. The steps share
 * one result_, so their order in read() decides which error is reported. Numbers such as -t that
 * cannot be read keep their default and leave a note, while a refused value sets the error.
 */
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
    // from_chars takes no plus sign, so one is skipped: "+5" gives 5. In "+-5" it stays and the
    // reading fails, instead of giving -5.
    if (*first == '+' && text.size() > 1 && first[1] != '-')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, out);
    // The whole text must be used up. For "12x" the answer is false although out already holds 12,
    // so a caller that needs the old value must read into a variable of its own.
    return ec == std::errc() && end == last;
}

std::optional<std::string> readFlagValue(std::string_view text, std::string_view flag) {
    std::string_view s = text;
    for (auto at = s.find(flag); at != std::string_view::npos; at = s.find(flag)) {
        s.remove_prefix(at);
        // The blank keeps a flag from matching a longer one: for -t in "-trace steps -t 50", the
        // first match is followed by 'r' and passed over, the second gives "50". The first match
        // with a blank behind it wins.
        if (s.size() > flag.size() && s[flag.size()] == ' ') {
            s.remove_prefix(flag.size() + 1);
            while (!s.empty() && s.front() == ' ')
                s.remove_prefix(1);
            // A flag with only blanks behind it gives an empty string, while one at the very end
            // without a blank gives nullopt.
            return std::string(s.substr(0, s.find(' ')));
        }
        s.remove_prefix(1);
    }
    return std::nullopt;
}

namespace {

// readWords() skips the word after each of these, so that the -5 of "-use -5" is not noted as an
// unknown flag. A new flag with a value must be added here as well as to the reading.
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
// Serves both the -reading flag and TestbedReading::text(), whose output follows this order. The
// names in the messages of readReading() are written out separately and must be kept in step.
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
    // Items are applied from left to right, so in "transport=on,transport=off" the last one
    // counts. An error leaves the items before it set, but does not reach the line that sets
    // named.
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
        // "steps.gz,tools" asks for compressed steps and plain tools.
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

// Reads one command line into a ParsedCommandLine. The flags are read in a fixed order, and a
// later error replaces an earlier one where the front end's reading would.
class CommandLineReader {
public:
    explicit CommandLineReader(std::string_view text) : text_(text) { o_.text = text; }

    // To be called once per reader, because the result is moved out at the end.
    ParsedCommandLine read() {
        nameFlag("-in_strt", o_.lot_start_file);
        nameFlag("-in_mset", o_.machine_set_file);
        // True even when the value is empty or refused and machine_set_file keeps its default.
        o_.machine_set_named = readFlagValue(text_, "-in_mset").has_value();
        nameFlag("-smt", o_.testbed);
        readTestbedChoices();
        readTraceFlags();
        nameFlag("-out", o_.output_name);
        integerFlag("-t", o_.total_minutes);
        integerFlag("-use", o_.warmup_minutes);
        integerFlag("-wip_interval", o_.wip_interval);
        readSeed();
        const auto words = splitWords(text_, " ");
        readWords(words);
        checkValues(words);
        return std::move(result_);
    }

private:
    void note(std::string_view flag, const std::string& value, const std::string& text) {
        result_.noted.push_back({std::string(flag), value});
        result_.notes.push_back(text);
    }
    // Keeps the first error. nameFlag() and the -rank reading assign result_.error directly and so
    // replace an earlier one: with "-in_strt a/b -out c/d" the text names -out.
    void fail(std::string error) {
        if (result_.error.empty())
            result_.error = std::move(error);
    }

    void integerFlag(std::string_view flag, int32_t& target) {
        if (auto value = readFlagValue(text_, flag)) {
            // A variable of its own, so that a value read in part, such as "12x", does not change
            // the default in target.
            int32_t v = 0;
            if (parseInt32(*value, v))
                target = v;
            else
                note(flag, *value,
                     "Could not read the value of the " + std::string(flag) + " flag; using " +
                         std::to_string(target));
        }
    }

    void nameFlag(std::string_view flag, std::string& target) {
        if (auto value = readFlagValue(text_, flag)) {
            if (value->empty())
                note(flag, *value,
                     "Could not read the value of the " + std::string(flag) + " flag; using " +
                         (target.empty() ? "none" : target));
            else if (!isPlainFileName(*value))
                result_.error =
                    "The " + std::string(flag) + " flag needs a plain file name without a folder";
            else
                target = *value;
        }
    }

    void readTestbedChoices() {
        if (auto value = readFlagValue(text_, "-rank")) {
            if (*value == "fifo" || *value == "cr")
                o_.testbed_ranking = *value;
            else
                result_.error = "The -rank flag takes fifo or cr";
        }
        // After an earlier error the value is not read at all, so that error stays.
        if (auto value = readFlagValue(text_, "-reading"); value && result_.error.empty())
            result_.error = readReading(*value, o_.testbed_reading);
    }

    void readTraceFlags() {
        if (auto value = readFlagValue(text_, "-trace"); value && result_.error.empty())
            result_.error = readTrace(*value, o_.trace);
        if (auto value = readFlagValue(text_, "-trace_groups")) {
            for (const std::string_view group : splitWords(*value, ","))
                o_.trace.groups.emplace_back(group);
            if (o_.trace.groups.empty())
                fail("The -trace_groups flag needs toolset names, separated by commas");
        }
        for (const auto& [flag, bound] :
             {std::pair{"-trace_from", &o_.trace.from}, std::pair{"-trace_to", &o_.trace.to}}) {
            const auto value = readFlagValue(text_, flag);
            int32_t minutes = 0;
            if (!value || !result_.error.empty())
                continue;
            if (!parseInt32(*value, minutes) || minutes < 0)
                result_.error =
                    "The " + std::string(flag) + " flag needs a number of minutes, 0 or more";
            else
                *bound = minutesToTicks(minutes);
        }
        if (!o_.trace.any() && (!o_.trace.groups.empty() || readFlagValue(text_, "-trace_from") ||
                                readFlagValue(text_, "-trace_to")))
            fail("The -trace_groups, -trace_from and -trace_to flags limit a trace: they need "
                 "-trace");
        // This runs without any trace flag too, so the defaults must have to above from. Equal
        // bounds, such as 100 and 100, are refused as well.
        if (o_.trace.to <= o_.trace.from)
            fail("The trace ends (-trace_to) before it starts (-trace_from)");
    }

    void readSeed() {
        if (auto value = readFlagValue(text_, "-seed")) {
            uint64_t seed = 0;
            const char* end = value->data() + value->size();
            // No plus is skipped here and an unsigned number takes no minus, so "+7" and "-1" both
            // end in the note, as does a number that needs more than 64 bits.
            const auto [stop, ec] = std::from_chars(value->data(), end, seed);
            if (ec == std::errc() && stop == end && !value->empty())
                o_.seed = seed;
            else
                note("-seed", *value,
                     "Could not read the value of the -seed flag; using " +
                         std::to_string(o_.seed));
        }
    }

    // The flags without a value, and words that are no flag.
    void readWords(const std::vector<std::string_view>& words) {
        // Words that do not start with '-' and follow no value flag are passed over without a
        // note.
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string_view w = words[i];
            if (isValueFlag(w))
                ++i;
            else if (w == "-d")
                o_.use_plugin = true;
            else if (w == "-version")
                o_.show_version = true;
            else if (w.size() > 2 && w.substr(0, 2) == "-p" &&
                     parseInt32(w.substr(2), o_.prio_list))
                continue;
            else if (!w.empty() && w.front() == '-')
                note(w, {}, "Unknown flag " + std::string(w) + " ignored");
        }
    }

    void checkValues(const std::vector<std::string_view>& words) {
        // A -trace at the end has no value for the front end's reader, but is no less wrong.
        if (result_.error.empty() && !o_.trace.any() &&
            std::find(words.begin(), words.end(), "-trace") != words.end())
            result_.error = readTrace({}, o_.trace);
        if (o_.total_minutes <= 0)
            fail("The total simulation time (-t) must be above 0 minutes");
        if (o_.warmup_minutes < 0)
            fail("The warm-up time (-use) must not be negative");
        // Judged only when the flag was given with a blank behind it, so a default of 0 is no
        // error.
        if (readFlagValue(text_, "-wip_interval") && o_.wip_interval <= 0)
            fail("The WIP series' interval (-wip_interval) must be above 0 minutes");
        // The test for above 0 guards the division, which drops the remainder: -t 1000001 with an
        // interval of 1 is refused, with 2 it gives 500000 and passes.
        if (o_.wip_interval > 0 && o_.total_minutes / o_.wip_interval > kMaxWipIntervals)
            fail("The -wip_interval flag gives more than " + std::to_string(kMaxWipIntervals) +
                 " intervals over the run");
        if (!o_.testbed_ranking.empty() && o_.testbed.empty())
            fail("The -rank flag applies to an SMT2020 data set (-smt) only");
        // named is set only once the whole -reading value has been accepted.
        if (o_.testbed_reading.named && o_.testbed.empty())
            fail("The -reading flag applies to an SMT2020 data set (-smt) only: the demo fab's "
                 "files leave no such choice");
    }

    // A view: the caller's text must live until read() has returned.
    std::string_view text_;
    ParsedCommandLine result_;
    // Refers into result_, which must therefore be declared first, as members are set up in this
    // order.
    Options& o_ = result_.options;
};

} // namespace

std::string TestbedReading::text() const {
    std::string out;
    // Gives text such as "breakdowns_interrupt on, uniform_whole_width off", with no comma before
    // the first name.
    for (const ReadingSetting& s : kReadingSettings)
        out += (out.empty() ? "" : ", ") + std::string(s.name) + (this->*s.field ? " on" : " off");
    return out;
}

// Each character of blanks separates, and a run of them counts once: "a,,b" split at "," gives a
// and b, with no empty word between. The results are views into text and are valid only as long as
// its characters are.
std::vector<std::string_view> splitWords(std::string_view text, std::string_view blanks) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(blanks);
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        const auto end = text.find_first_of(blanks);
        out.push_back(text.substr(0, end));
        // After the last word nothing is left, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    return out;
}

ParsedCommandLine parseCommandLine(std::string_view text) {
    return CommandLineReader(text).read();
}

} // namespace corvex
