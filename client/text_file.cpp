/*
 * Reads a text file whole and cuts text into lines. readTextFile leaves the file access and the
 * size limit to readPlainFile, turns its problem codes into messages that begin with the path, and
 * then has binaryError look through the text. Splitting is a separate step that the caller makes
 * on the text.
 */
#include "text_file.h"

#include "plain_file.h"

#include <cerrno>
#include <cstring>

namespace text {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is one line end: "a\r\nb" gives "a" and "b", where stopping at both characters
        // would put an empty line between them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // After a final line end start equals the size, so nothing is added.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

// The error for a NUL byte of the text, empty when there is none.
std::string binaryError(std::string_view text, const std::string& path) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos)
        return {};
    return path + " holds a NUL byte at offset " + std::to_string(nul) + "; it is not a text file.";
}

FileText readTextFile(const std::string& path, std::size_t maxBytes) {
    platform::PlainFile file = platform::readPlainFile(path, maxBytes);
    const auto failed = [&](const std::string& why) { return FileText{{}, path + why}; };
    switch (file.problem) {
    case platform::ReadProblem::None:
        break;
    case platform::ReadProblem::Missing:
    case platform::ReadProblem::Unopened:
    case platform::ReadProblem::Unread:
        // These three problems share errno: ENOENT gets the plain wording and other values the
        // system's text.
        return failed(file.error == ENOENT
                          ? " does not exist."
                          : " cannot be read: " + std::string(std::strerror(file.error)) + ".");
    case platform::ReadProblem::Folder:
        return failed(" is a folder, not a file.");
    case platform::ReadProblem::NamedPipe:
    case platform::ReadProblem::Device:
    case platform::ReadProblem::NotPlain:
        return failed(" is not a regular file.");
    case platform::ReadProblem::TooLarge:
        // The shift gives whole megabytes, rounded down: 16777216 is shown as 16.
        return failed(" is larger than " + std::to_string(maxBytes >> 20) +
                      " MB; it cannot be the file asked for.");
    }
    if (std::string error = binaryError(file.text, path); !error.empty())
        return {{}, std::move(error)};
    return {std::move(file.text), {}};
}

} // namespace text
