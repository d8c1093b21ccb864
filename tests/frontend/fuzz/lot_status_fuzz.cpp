// Any bytes as a lot-status file and as a typed flow factor, with either decimal separator:
// the reader enters every unfinished lot line before the first bad one and names the file in
// its error, and a flow factor it accepts shows as a text that reads back to the same value.
#include "lot_status.h"
#include "text_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = text::splitLines(text);
    std::size_t unfinished = 0;
    for (std::size_t i = lotstatus::kFirstLotLine; i < lines.size(); ++i)
        unfinished += lotstatus::isFinishedLot(lines[i]) ? 0 : 1;
    for (const char separator : {'.', ','}) {
        const lotstatus::Reading reading = lotstatus::readLotStatus(text, "fuzz.lstat", separator);
        // A bad line stops the reading before it; a missing number stops it before any lot.
        const bool stopped = reading.lots.empty() || reading.lots.size() < unfinished;
        if (reading.error.empty()
                ? reading.lots.size() != unfinished
                : !stopped || reading.error.find("fuzz.lstat") == std::string::npos)
            std::abort();
        if (const auto x10 = lotstatus::flowFactorTimes10(text, separator)) {
            const std::string shown = lotstatus::flowFactorText(*x10, separator);
            if (lotstatus::flowFactorTimes10(shown, separator) != x10)
                std::abort();
        }
    }
    return 0;
}
