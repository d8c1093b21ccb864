/*
 * Opens a path, checks what the descriptor really refers to, and reads it into memory under a byte
 * limit. Each failure comes back as a PlainFile with a problem code instead of text, and refusal()
 * turns that code into words. The checks go from opening to kind to size, so a folder or device is
 * named before its size is considered.
 */
#include "plain_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The error stays 0 where the refusal rests on kind or size, as no system call failed.
PlainFile refused(ReadProblem problem, int error = 0) {
    return {{}, problem, error};
}

ReadProblem kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return ReadProblem::None;
    if (S_ISDIR(mode))
        return ReadProblem::Folder;
    if (S_ISFIFO(mode))
        return ReadProblem::NamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return ReadProblem::Device;
    return ReadProblem::NotPlain;
}

} // namespace

PlainFile readPlainFile(const std::string& path, std::size_t limit, Links links) {
    // O_NONBLOCK lets the open of a named pipe without a writer return at once, so that its kind
    // can be reported. O_NOFOLLOW makes a link as the path's last part fail with ELOOP.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        return refused(error == ENOENT || error == ENOTDIR ? ReadProblem::Missing
                                                           : ReadProblem::Unopened,
                       error);
    }
    // Closes the descriptor on each return below. The errno in a returned refusal is copied before
    // this destructor runs.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the name is given to another meanwhile.
    if (::fstat(fd, &info) != 0)
        return refused(ReadProblem::Unread, errno);
    if (const ReadProblem kind = kindOf(info.st_mode); kind != ReadProblem::None)
        return refused(kind);
    if (static_cast<uint64_t>(info.st_size) > limit)
        return refused(ReadProblem::TooLarge);
    // One byte more than the size, so that the end is seen without growing the text; a file
    // that grows, or whose size the system does not report, is still bounded.
    PlainFile file;
    // For 100 bytes the buffer holds 101: one read can take the 100, and the next returns 0 with
    // no need to grow.
    file.text.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == file.text.size()) {
            // A full buffer means more bytes than reported. It doubles, to at least 65536, but
            // stops at limit + 1; that extra byte tells a file of exactly the limit from a longer
            // one.
            if (used > limit)
                return refused(ReadProblem::TooLarge);
            file.text.resize(std::min(std::max<std::size_t>(used * 2, 65536), limit + 1));
        }
        const ssize_t got = ::read(fd, file.text.data() + used, file.text.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused(ReadProblem::Unread, errno);
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used > limit)
        return refused(ReadProblem::TooLarge);
    file.text.resize(used);
    return file;
}

std::string refusal(const PlainFile& file, const std::string& tooLarge) {
    const std::string reason = std::strerror(file.error);
    switch (file.problem) {
    case ReadProblem::None:
        return {};
    case ReadProblem::Missing:
        return "no such file";
    case ReadProblem::Unopened:
        return file.error == ELOOP ? "is a loop of symbolic links" : "cannot be opened: " + reason;
    case ReadProblem::Unread:
        return "cannot be read: " + reason;
    case ReadProblem::Folder:
        return "is a folder, not a file";
    case ReadProblem::NamedPipe:
        return "is a named pipe, not a file";
    case ReadProblem::Device:
        return "is a device, not a file";
    case ReadProblem::NotPlain:
        return "is not a plain file";
    case ReadProblem::TooLarge:
        return tooLarge;
    }
    return {};
}

} // namespace platform
