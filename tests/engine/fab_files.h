// Model files for the engine's tests, written into a fresh folder per test.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvex_test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvex-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::string path_;
};

// A file of ours: heading, count, heading, then the records, every field followed by a TAB.
inline std::string modelFile(const std::vector<std::vector<std::string>>& records) {
    std::string text = "heading\n" + std::to_string(records.size()) + "\nfields\n";
    for (const auto& record : records) {
        for (const auto& field : record)
            text += field + "\t";
        text += "\n";
    }
    return text;
}

// Steps of a run sheet: (toolset, minutes per lot, minutes per wafer, scrap per mille).
struct StepLine {
    int toolset;
    std::string per_lot;
    std::string per_wafer = "0";
    int scrap = 0;
};

inline std::string runSheet(std::initializer_list<StepLine> steps) {
    std::vector<std::vector<std::string>> records;
    int n = 0;
    for (const StepLine& s : steps)
        records.push_back({std::to_string(n++), std::to_string(s.toolset), s.per_lot, s.per_wafer,
                           std::to_string(s.scrap)});
    return modelFile(records);
}

} // namespace corvex_test
