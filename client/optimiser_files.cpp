/*
 * Turns the text of the machine-set and limits files into per-toolset values, merges the two into
 * the toolset tables, and writes the data file and the log of a run. Numeric columns go through
 * readToolsets: toolsetLines splits the text and checks the announced count, fields converts the
 * tab-separated numbers, and a callback builds or refuses each record. Names are taken from the
 * same checked lines without fields. A reader stops at the first error and returns its message
 * without a value. applyLimits matches limits and machine counts by position. A DataFile must be
 * created before rows go to it, while the log is composed as one text first.
 */
#include "optimiser_files.h"

#include "atomic_file.h"
#include "convert.h"
#include "plain_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace simspec {

namespace {

constexpr char kEndOfFile = 26;
constexpr int kHeadingLines = 3;
// The values of the log start in column 22.
constexpr std::size_t kLogLabelWidth = 21;

// The views point into the content given to splitLines, so that text must outlive them.
struct Lines {
    std::vector<std::string_view> lines;
    // Lines longer than a reader takes, by number from 1; an error only where they are read.
    std::vector<std::size_t> tooLong;
};

std::string at(std::string_view fileName, std::size_t line) {
    return std::string(fileName) + ", line " + std::to_string(line) + ": ";
}

std::string tooLongMessage(std::string_view fileName, std::size_t line, std::size_t length) {
    return at(fileName, line) + "the line holds " + std::to_string(length) +
           " characters, more than " + std::to_string(kMaxLineLength) + ".";
}

// CR LF or LF line ends; a character 26 ends the file as its physical end does.
Lines splitLines(std::string_view content) {
    // The cut comes before the splitting, so text behind character 26 adds neither lines to the
    // count nor entries to tooLong.
    if (const std::size_t end = content.find(kEndOfFile); end != std::string_view::npos)
        content = content.substr(0, end);
    Lines result;
    while (!content.empty()) {
        const std::size_t newline = content.find('\n');
        // Without a further newline, substr takes the whole rest, so a last line without a line
        // end still counts. "a\nb" and "a\nb\n" both give two lines; the second gives no empty
        // third one.
        std::string_view line = content.substr(0, newline);
        content =
            newline == std::string_view::npos ? std::string_view{} : content.substr(newline + 1);
        // The carriage return goes before the length is measured, so 255 characters followed by CR
        // LF are still within the limit.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        result.lines.push_back(line);
        // Taken after the push, the size of the vector is the number of this line counted from 1.
        if (line.size() > kMaxLineLength)
            result.tooLong.push_back(result.lines.size());
    }
    return result;
}

// Writes to error only on failure; on success the text in it stays as it was.
std::optional<int32_t> toInteger(std::string_view text, std::string_view fileName, std::size_t line,
                                 std::string& error) {
    const std::optional<int32_t> value = convert::toInt32(text);
    if (!value)
        error = at(fileName, line) + convert::notAnIntegerMessage(text);
    return value;
}

// The toolset lines after the three heading lines, as many as line 2 announces.
struct ToolsetLines {
    std::vector<std::string_view> lines;
    // The number in the file of lines[0]; readToolsets adds its index to it to name a line in a
    // message.
    std::size_t firstLineNumber = kHeadingLines + 1;
    std::string error;
};

ToolsetLines toolsetLines(std::string_view content, std::string_view fileName) {
    ToolsetLines result;
    const Lines all = splitLines(content);
    // Only the heading lines and the announced toolset lines are read; whatever follows them
    // (comments, notes) may be as long as it likes.
    const auto refuseLongLineUpTo = [&](std::size_t last) {
        // splitLines records long lines in ascending order, so the one reported is the first in
        // the file.
        for (const std::size_t line : all.tooLong)
            if (line <= last) {
                result.error = tooLongMessage(fileName, line, all.lines[line - 1].size());
                return true;
            }
        return false;
    };
    if (refuseLongLineUpTo(2))
        return result;
    if (all.lines.size() < 2) {
        result.error = std::string(fileName) + " ends before its toolset count in line 2.";
        return result;
    }
    // Only the count is trimmed here; the fields of a toolset line go to toInteger exactly as they
    // stand between their tabs.
    std::string_view countText = all.lines[1];
    while (!countText.empty() && (countText.front() == ' ' || countText.front() == '\t'))
        countText.remove_prefix(1);
    while (!countText.empty() && (countText.back() == ' ' || countText.back() == '\t'))
        countText.remove_suffix(1);
    const std::optional<int32_t> count = toInteger(countText, fileName, 2, result.error);
    if (!count)
        return result;
    // A negative count has to be refused before the casts to std::size_t below, which would turn
    // -1 into a huge number.
    if (*count < 0 || *count > kMaxToolsets) {
        result.error = at(fileName, 2) + "the toolset count " + std::to_string(*count) +
                       " is outside 0 to " + std::to_string(kMaxToolsets) + ".";
        return result;
    }
    if (refuseLongLineUpTo(kHeadingLines + static_cast<std::size_t>(*count)))
        return result;
    // The guard keeps the unsigned subtraction from wrapping when there are fewer than three
    // lines. A file of seven lines has 4 toolset lines available, so an announced count of 5 is
    // refused.
    const std::size_t available =
        all.lines.size() > kHeadingLines ? all.lines.size() - kHeadingLines : 0;
    if (available < static_cast<std::size_t>(*count)) {
        result.error = std::string(fileName) + " announces " + std::to_string(*count) +
                       " toolsets in line 2 but holds " + std::to_string(available) +
                       " toolset lines.";
        return result;
    }
    result.lines.assign(all.lines.begin() + kHeadingLines,
                        all.lines.begin() + kHeadingLines + *count);
    return result;
}

// Fields 2 to `last` of a line, each of which must be followed by a tab; field 1 is not read.
std::optional<std::vector<int32_t>> fields(std::string_view line, int last,
                                           std::string_view fileName, std::size_t lineNumber,
                                           std::string& error) {
    // The variable tab marks the tab before the wanted field and next the one behind it. In
    // "A\t3\t7\t" with last 3, the tabs at 1, 3 and 5 enclose "3" and "7". Without the final tab,
    // field 3 is refused although its digits are there.
    std::size_t tab = line.find('\t');
    std::vector<int32_t> values;
    for (int field = 2; field <= last; ++field) {
        const std::size_t next =
            tab == std::string_view::npos ? std::string_view::npos : line.find('\t', tab + 1);
        if (next == std::string_view::npos) {
            error = at(fileName, lineNumber) + "field " + std::to_string(field) +
                    " is not followed by a tab.";
            return std::nullopt;
        }
        const std::optional<int32_t> value =
            toInteger(line.substr(tab + 1, next - tab - 1), fileName, lineNumber, error);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        tab = next;
    }
    return values;
}

// One record per toolset line from fields 2 to `lastField`; `make` may refuse a line with a
// reason, which is then given with the file and line.
template <class Record, class Make>
ReadResult<std::vector<Record>> readToolsets(std::string_view content, std::string_view fileName,
                                             int lastField, Make make) {
    ReadResult<std::vector<Record>> result;
    ToolsetLines lines = toolsetLines(content, fileName);
    if (!lines.error.empty()) {
        result.error = std::move(lines.error);
        return result;
    }
    // The records are gathered aside and moved into the result after the last line, so one bad
    // line leaves the result without a value instead of with a partial list.
    std::vector<Record> records;
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const std::size_t lineNumber = lines.firstLineNumber + i;
        // The message from fields already names the file and line and goes straight into the
        // result; only the reason from make needs the prefix added below.
        const auto values = fields(lines.lines[i], lastField, fileName, lineNumber, result.error);
        if (!values)
            return result;
        std::string reason;
        // The values start at field 2, so index 0 is field 2 and a limits line read to field 5
        // arrives as indexes 0 to 3.
        std::optional<Record> record = make(*values, reason);
        if (!record) {
            result.error = at(fileName, lineNumber) + reason;
            return result;
        }
        records.push_back(*record);
    }
    result.value = std::move(records);
    return result;
}

// Pads on the left and never cuts. The size is compared first because the subtraction is unsigned
// and would wrap for a longer text.
std::string rightAligned(std::string_view text, std::size_t width) {
    std::string field;
    if (text.size() < width)
        field.assign(width - text.size(), ' ');
    field += text;
    return field;
}

std::string rightAligned(int64_t value, std::size_t width) {
    return rightAligned(std::to_string(value), width);
}

} // namespace

ReadResult<std::vector<int32_t>> readMachineSet(std::string_view content,
                                                std::string_view fileName) {
    return readToolsets<int32_t>(content, fileName, 2,
                                 [](const std::vector<int32_t>& values, std::string&) {
                                     // With a last field of 2, a line that gets this far has
                                     // exactly one value, so front() exists.
                                     return std::optional<int32_t>(values.front());
                                 });
}

ReadResult<std::vector<std::string>> readMachineSetNames(std::string_view content,
                                                         std::string_view fileName) {
    ReadResult<std::vector<std::string>> result;
    ToolsetLines lines = toolsetLines(content, fileName);
    if (!lines.error.empty()) {
        result.error = std::move(lines.error);
        return result;
    }
    std::vector<std::string> names;
    for (const std::string_view line : lines.lines) {
        // This does not go through fields, so a line without a tab is accepted here and its whole
        // text becomes the name, while readMachineSet refuses the same line. Blanks are removed at
        // the end of the name only.
        std::string_view name = line.substr(0, line.find('\t'));
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        // The string copies the characters, so the names stay valid after content is gone.
        names.emplace_back(name);
    }
    result.value = std::move(names);
    return result;
}

ReadResult<std::vector<ToolsetLimits>> readLimits(std::string_view content,
                                                  std::string_view fileName) {
    return readToolsets<ToolsetLimits>(
        content, fileName, 5,
        [](const std::vector<int32_t>& values, std::string& error) -> std::optional<ToolsetLimits> {
            // A count of 0 passes the checks below because applyLimits reads it as "use the
            // default". The price is taken as it is, negative values included.
            const ToolsetLimits toolset{values[0], values[1], values[2], values[3]};
            // A negative count would reach the engine as a count it refuses while the
            // objective still charged it.
            if (toolset.minimum < 0 || toolset.maximum < 0 || toolset.start < 0) {
                error = "a machine count below 0.";
                return std::nullopt;
            }
            // Above the engine's largest count the engine refuses the count, while the cost
            // would still charge it.
            if (toolset.minimum > kMaxMachineCount || toolset.maximum > kMaxMachineCount ||
                toolset.start > kMaxMachineCount) {
                error = "a machine count above " + std::to_string(kMaxMachineCount) + ".";
                return std::nullopt;
            }
            return toolset;
        });
}

ReadResult<std::string> readInputFile(const std::string& path) {
    platform::PlainFile file = platform::readPlainFile(path, kMaxInputFileBytes);
    if (file.problem == platform::ReadProblem::None)
        return {std::move(file.text), {}};
    const std::string cannot = "Cannot open file \"" + path + "\". ";
    // A nonzero error is an error number of the system and gets the system's text. Otherwise
    // platform::refusal words the reason and is handed the phrase for a file that is too large.
    if (file.error != 0)
        return {std::nullopt, cannot + std::strerror(file.error)};
    // Shifting by 20 divides by 1,048,576, so the limit of 16 << 20 bytes appears as 16 MB.
    const std::string tooLarge =
        "is larger than " + std::to_string(kMaxInputFileBytes >> 20) + " MB";
    return {std::nullopt, cannot + "It " + platform::refusal(file, tooLarge) + "."};
}

std::string limitsFilePath(std::string_view machineSetPath) {
    const std::size_t slash = machineSetPath.find_last_of("/\\");
    // The search for the dot starts behind the last slash or backslash, so a dot in a folder name
    // does not cut the path: "runs.v2/mach" gives "runs.v2/mach.opti".
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    // It is the first dot of the name that counts, not the last: "a.b.mset" gives "a.opti".
    const std::size_t dot = machineSetPath.find('.', nameStart);
    if (dot == std::string_view::npos)
        return std::string(machineSetPath) + ".opti";
    return std::string(machineSetPath.substr(0, dot + 1)) + "opti";
}

void applyLimits(ToolsetTables& tables, std::span<const ToolsetLimits> limits,
                 std::span<const int32_t> machineSetCounts) {
    // Limits beyond kMaxToolsets are dropped, and table entries from count onwards keep their old
    // contents.
    tables.count = static_cast<int32_t>(std::min<std::size_t>(limits.size(), kMaxToolsets));
    for (int32_t i = 0; i < tables.count; ++i) {
        const auto t = static_cast<std::size_t>(i);
        const int32_t modelCount = t < machineSetCounts.size() ? machineSetCounts[t] : 0;
        ToolsetLimits toolset = limits[t];
        // Each step relies on the ones before it: the maximum is held against the final minimum,
        // and the start against both. Limits of 0, 0, 0 with a machine-set count of 4 become 1, 4,
        // 4; with a machine-set count of 0 they become 1, 1, 1.
        if (toolset.minimum == 0)
            toolset.minimum = 1;
        if (toolset.maximum == 0)
            toolset.maximum = modelCount;
        // The minimum wins over a smaller maximum: 5 and 3 become 5 and 5.
        if (toolset.maximum < toolset.minimum)
            toolset.maximum = toolset.minimum;
        if (toolset.start == 0)
            toolset.start = modelCount;
        if (toolset.start < toolset.minimum)
            toolset.start = toolset.minimum;
        // The maximum is at least the minimum by now, so lowering the start to it cannot take the
        // start below the minimum again.
        if (toolset.start > toolset.maximum)
            toolset.start = toolset.maximum;
        tables.minimum[t] = toolset.minimum;
        tables.maximum[t] = toolset.maximum;
        tables.start[t] = toolset.start;
        tables.current[t] = toolset.start;
        // The objective is computed from the candidate counts, so setting them here lets the start
        // vector be valued before a first move.
        tables.candidate[t] = toolset.start;
        tables.price[t] = toolset.price;
    }
}

std::string dataFileHeading(int32_t toolsets) {
    // "Iter." has five characters, the width that dataRowFields gives the iteration; the widths in
    // both functions must change together. With 2 toolsets the line has 5 + 10 + 4 x 8 + 2 x 4 =
    // 55 characters.
    std::string line = "Iter." + rightAligned("objective", 10);
    for (const char* heading : {"wafers", "meanWIP", "stdWIP", "accept"})
        line += rightAligned(heading, 8);
    for (int32_t t = 0; t < toolsets; ++t)
        line += rightAligned(t, 4);
    return line;
}

std::vector<std::string> dataRowFields(const DataRow& row) {
    std::vector<std::string> result{rightAligned(row.iteration, 5),
                                    rightAligned(row.objective, 10)};
    for (const int32_t value : {row.wafers, row.meanWip, row.stdWip, row.accept})
        result.push_back(rightAligned(value, 8));
    // The number of columns comes from row.counts, so rows line up with the heading only if it
    // holds as many counts as create was given toolsets.
    for (const int32_t count : row.counts)
        result.push_back(rightAligned(count, 4));
    return result;
}

bool DataFile::create(const std::string& path, int32_t toolsets) {
    // An earlier file is closed first, as its handle would be lost when file_ is assigned.
    close();
    path_ = path;
    // Binary mode keeps CR LF as written; text mode on Windows would put another CR before each
    // LF. An existing file is emptied.
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = "Cannot create file \"" + path + "\". " + std::strerror(errno);
        return false;
    }
    // The first write that fails ends the chain and leaves its message in error_; file_ stays open
    // until close.
    return write(kDataFileTitle) && write("\r\n") && write(dataFileHeading(toolsets)) &&
           write("\r\n");
}

bool DataFile::writeRow(const DataRow& row) {
    for (const std::string& field : dataRowFields(row))
        if (!write(field))
            return false;
    return write("\r\n");
}

bool DataFile::write(std::string_view text) {
    // Reached when a row is written before create or after close.
    if (file_ == nullptr) {
        error_ = "The file \"" + path_ + "\" is not open.";
        return false;
    }
    // fwrite may only fill the stream's buffer, so a full disk can show up as late as fflush;
    // either failure counts. The flush after each field is what lets others follow the file during
    // the run.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        error_ = "Cannot write file \"" + path_ + "\". " + std::strerror(errno);
        return false;
    }
    return true;
}

// Can be called repeatedly: create and the destructor both call it. Resetting file_ prevents a
// second fclose and makes isOpen false.
void DataFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

std::string logText(const LogInput& input) {
    std::string text = "Input data of optimization at " + input.dateTime + "\r\n";
    const auto line = [&text](const char* label, const std::string& value) {
        text += label;
        // The count of blanks is unsigned, so a label must not be longer than kLogLabelWidth.
        // "Depreciation:" has 13 characters and gets 8 blanks.
        text.append(kLogLabelWidth - std::strlen(label), ' ');
        text += value + "\r\n";
    };
    line("No. of iterations:", input.iterations);
    line("Rev. per wafer:", input.revenuePerWafer);
    line("Depreciation:", input.depreciation);
    line("Iterations done:", input.iterationsDone);
    line("Total optim. time:", input.totalTime);
    line("Annealing const.:", input.annealing);
    line("Min. percentage:", input.minPercent);
    line("Mid. percentage:", input.midPercent);
    line("Max. percentage:", input.maxPercent);
    std::string vector;
    // A blank follows each count, the last included: 3, 1, 4 gives "3 1 4 ".
    for (const int32_t count : input.startVector)
        vector += std::to_string(count) + " ";
    line("Start vector:", vector);
    line("Simulation duration:", input.simulationDuration);
    line("Usage time:", std::to_string(input.warmUpTime));
    line("Corvex command line:", input.commandLine);
    if (input.simulatedAnnealingOnly)
        text += "Simulated annealing only.\r\n";
    if (input.constantTemperature)
        text += "Constant annealing tmeperature.\r\n";
    if (!input.evaluation.empty())
        line("Evaluation:", input.evaluation);
    return text;
}

std::string writeLogFile(const std::string& path, const LogInput& input) {
    // The error number comes from the return value, not from errno. An empty result means the log
    // was written.
    if (const int error = platform::writeFileAtomically(path, logText(input)); error != 0)
        return "Cannot write file \"" + path + "\". " + std::strerror(error);
    return {};
}

} // namespace simspec
