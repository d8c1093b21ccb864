// Any bytes as the text of a batch file: the lines hold no line end, every engine line becomes
// a job whose command line names a lot-start file, and nothing else may happen.
#include "batch_file.h"
#include "text_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const batch::FileLines read = batch::linesOfText(text, "fuzz.bat");
    check(read.error.empty() == (text.find('\0') == std::string_view::npos));

    std::size_t characters = 0;
    std::size_t engineLines = 0;
    for (const std::string& line : text::splitLines(text)) {
        check(line.find_first_of("\r\n") == std::string::npos);
        characters += line.size();
        if (batch::classifyLine(line) == batch::LineKind::Engine)
            ++engineLines;
        const std::string command = batch::engineCommandLine(line);
        check(command.find("-in_strt") != std::string::npos);
        check(command.find('>') == std::string::npos);
        check(batch::folderValue(line).size() < line.size() || line.empty() ||
              batch::folderValue(line).empty());
    }
    check(characters <= text.size());

    const auto jobs = batch::jobsOf(read.lines);
    check(read.error.empty() ? jobs.size() == engineLines : jobs.empty());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        check(jobs[i].number == static_cast<int>(i) + 1 && jobs[i].lineIndex < read.lines.size());
    return 0;
}
