#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Names tried for the temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;

int writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace

std::string temporaryNameOf(const std::string& path, long pid, int attempt) {
    return path + "." + std::to_string(pid) + "-" + std::to_string(attempt) + ".part";
}

int writeFileAtomically(const std::string& path, std::string_view content, Existing existing) {
    struct stat old {};
    const bool hadOld = ::lstat(path.c_str(), &old) == 0;
    if (existing == Existing::Keep && hadOld)
        return EEXIST;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryNameOf(path, static_cast<long>(::getpid()), attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == kTemporaryNameAttempts - 1))
            return errno;
    }
    // A replacement keeps the permissions of the file it replaces.
    if (hadOld && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    int error = writeAll(fd, content);
    // On disk before the rename, so that a crash leaves the old file or the new one, never an
    // empty one.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        if (existing == Existing::Keep) {
            // link() never replaces: a file made meanwhile by somebody else stays.
            if (::link(temporary.c_str(), path.c_str()) != 0)
                error = errno;
        } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
            error = errno;
        }
    }
    if (error != 0 || existing == Existing::Keep)
        ::unlink(temporary.c_str());
    return error;
}

} // namespace platform
