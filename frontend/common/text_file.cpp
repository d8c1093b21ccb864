/*
 * Loads a whole file into memory up to a size limit, and splits text into lines. The kind and size
 * of the file are tested before it is opened, so a folder or a pipe gets a message of its own. A
 * failure comes back as empty text with a message that starts with the path.
 */
#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace text {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // CR, LF and CR LF each end one line: "a\r\n\nb" gives "a", an empty line and "b".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Only a last line without a line break is added here, so a closing break makes no extra empty
    // line and empty text gives no lines.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

FileText readTextFile(const std::string& path, std::size_t maxBytes) {
    namespace fs = std::filesystem;
    const auto failed = [&](const std::string& why) { return FileText{{}, path + why}; };
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (!fs::exists(status))
        return failed(" does not exist.");
    if (fs::is_directory(status))
        return failed(" is a folder, not a file.");
    if (!fs::is_regular_file(status))
        return failed(" is not a regular file.");
    const auto size = fs::file_size(path, code);
    if (code)
        return failed(" cannot be read: " + code.message() + ".");
    const std::string tooLarge = " is larger than " + std::to_string(maxBytes >> 20) +
                                 " MB; it cannot be the file asked for.";
    // A file of exactly maxBytes is still accepted.
    if (size > maxBytes)
        return failed(tooLarge);

    // Binary mode keeps the bytes as they are, line ends included.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failed(" cannot be read: " + std::string(std::strerror(errno)) + ".");
    FileText file;
    file.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return failed(" cannot be read.");
    // The file may have grown since its size was taken.
    if (file.text.size() > maxBytes)
        return failed(tooLarge);
    if (file.text.find('\0') != std::string::npos)
        return failed(" holds a NUL byte; it is not a text file.");
    return file;
}

} // namespace text
