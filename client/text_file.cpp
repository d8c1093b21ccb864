#include "text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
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
    const auto failed = [&](const std::string& why) { return FileText{{}, path + why}; };
    const auto systemError = [&](int code) {
        return failed(code == ENOENT
                          ? " does not exist."
                          : " cannot be read: " + std::string(std::strerror(code)) + ".");
    };
    // Non-blocking, so that a named pipe in place of the file cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return systemError(errno);
    if (S_ISDIR(status.st_mode))
        return failed(" is a folder, not a file.");
    if (!S_ISREG(status.st_mode))
        return failed(" is not a regular file.");
    const std::string tooLarge = " is larger than " + std::to_string(maxBytes >> 20) +
                                 " MB; it cannot be the file asked for.";
    if (static_cast<std::size_t>(status.st_size) > maxBytes)
        return failed(tooLarge);

    // Read up to one byte past the limit: a file that grew after the size check, or one whose
    // size the system does not report, is still bounded.
    FileText file;
    std::size_t filled = 0;
    for (;;) {
        if (file.text.size() - filled < 65536)
            file.text.resize(std::min(filled + 65536, maxBytes + 1));
        if (filled == file.text.size())
            return failed(tooLarge);
        const ssize_t got = ::read(fd, file.text.data() + filled, file.text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemError(errno);
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    file.text.resize(filled);
    if (std::string error = binaryError(file.text, path); !error.empty())
        return {{}, std::move(error)};
    return file;
}

} // namespace text
