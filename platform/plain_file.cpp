#include "plain_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

PlainFile refused(std::string why) {
    return {{}, std::move(why)};
}

} // namespace

PlainFile readPlainFile(const std::string& path, std::size_t limit, const std::string& too_large) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return refused("no such file");
        if (error == ELOOP)
            return refused("is a loop of symbolic links");
        return refused("cannot be opened: " + std::string(std::strerror(error)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refused("cannot be read: " + std::string(std::strerror(errno)));
    if (S_ISDIR(info.st_mode))
        return refused("is a folder, not a file");
    if (S_ISFIFO(info.st_mode))
        return refused("is a named pipe, not a file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return refused("is a device, not a file");
    if (!S_ISREG(info.st_mode))
        return refused("is not a plain file");
    if (static_cast<uint64_t>(info.st_size) > limit)
        return refused(too_large);
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (used > limit) // it grew while we read it
                return refused(too_large);
            text.resize(std::min(used * 2, limit + 1));
        }
        const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused("cannot be read: " + std::string(std::strerror(errno)));
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used > limit)
        return refused(too_large);
    text.resize(used);
    return {std::move(text), {}};
}

} // namespace platform
