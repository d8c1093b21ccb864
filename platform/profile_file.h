// A sectioned key=value settings file, read and written as the desktop's profile-file functions
// do: sections "[name]" and keys compared without regard to case, a value that is the whole raw
// text after the first "=" of its key's line (commas, backslashes, quotes and blanks kept), and
// every other line of the file kept on write. Lines may end in LF or CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A settings file is a few kilobytes; a larger one reads as none.
constexpr std::size_t kMaxProfileBytes = std::size_t{16} << 20;

class ProfileFile {
public:
    // The file's lines; a file that does not exist, cannot be read or is larger than
    // kMaxProfileBytes has none.
    static ProfileFile load(const std::string& path);

    // nullopt when the section or the key is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Every key=value line of the section, in file order.
    std::vector<std::string> sectionLines(std::string_view section) const;
    // Replaces the key's first line in the section, or adds the key at the section's end, or the
    // section at the file's end.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // Writes the whole file through a temporary file that replaces it, so a failed write leaves
    // the previous file whole. Returns false with the system's reason in `error`.
    bool save(const std::string& path, std::string& error) const;

private:
    std::vector<std::string> lines_;
    bool crlf_ = false; // the line end the file was written with
};

} // namespace platform
