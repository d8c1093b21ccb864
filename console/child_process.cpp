/*
 * Runs a function in forked processes and gathers the text each one writes to its own pipe.
 * runInChildren keeps up to the allowed number going, polls their pipes, and on the end of a pipe
 * waits for that process and files its outcome under the index of its work. runChild is the
 * child's whole life and never returns to the caller's code. The exit status decides whether the
 * text counts.
 */
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console {

std::string describeEnd(int status) {
    if (WIFSIGNALED(status))
        return "its process ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    // A job asked to stop ends with 128 and the signal.
    if (WEXITSTATUS(status) > 128)
        return "stopped by signal " + std::to_string(WEXITSTATUS(status) - 128);
    return "its process ended with status " + std::to_string(WEXITSTATUS(status)) +
           " before it reported";
}

namespace {

struct Child {
    std::size_t index;
    pid_t pid;
    int fd;
    std::string text;
};

[[noreturn]] void runChild(const std::function<std::string(std::size_t)>& work, std::size_t index,
                           int fd) {
    std::signal(SIGINT, SIG_IGN);
    // A handler the parent installed would be inherited by the fork; the default action lets
    // SIGTERM end the child.
    std::signal(SIGTERM, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string text = work(index);
    // write may take just part of the text, so the rest is offered again until none is left.
    for (std::string_view rest = text; !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        // The nonzero status makes the parent drop a text that was cut short.
        if (n <= 0)
            ::_exit(1);
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);
}

} // namespace

std::vector<ChildOutcome> runInChildren(std::size_t count, int parallel,
                                        const std::function<std::string(std::size_t)>& work) {
    std::vector<ChildOutcome> outcomes(count);
    std::vector<Child> running;
    std::size_t next = 0;
    // With 0 or less no child would ever start, so at least one may run.
    const std::size_t most = static_cast<std::size_t>(std::max(1, parallel));
    while (next < count || !running.empty()) {
        while (next < count && running.size() < most) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                // Moving next on records the failure for this index and goes to the following one
                // instead of trying again forever.
                outcomes[next++].failure = std::string("no pipe: ") + std::strerror(errno);
                continue;
            }
            // Output still buffered at the fork would be copied into the child and could be
            // printed twice.
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(ends[0]);
                runChild(work, next, ends[1]);
            }
            ::close(ends[1]);
            if (pid < 0) {
                ::close(ends[0]);
                outcomes[next++].failure =
                    std::string("cannot start a process: ") + std::strerror(errno);
                continue;
            }
            running.push_back({next++, pid, ends[0], {}});
        }
        // Reached when the last starts have failed; poll without descriptors and without a timeout
        // would wait forever.
        if (running.empty())
            break;
        std::vector<pollfd> watched;
        for (const Child& child : running)
            watched.push_back({child.fd, POLLIN, 0});
        // After an interruption revents are still 0, so the loop below passes over every child and
        // the poll is repeated.
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            break;
        for (std::size_t i = 0; i < running.size(); ++i) {
            // Any event counts, not just POLLIN: a pipe closed with nothing left in it may report
            // only POLLHUP.
            if (watched[i].revents == 0)
                continue;
            Child& child = running[i];
            char bytes[65536];
            // One read per round, as a second could block. The end shows up as 0 because the
            // parent closed its own copy of the write end after the fork.
            const ssize_t n = ::read(child.fd, bytes, sizeof bytes);
            if (n > 0) {
                child.text.append(bytes, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            ::close(child.fd);
            // Marks the child for removal after the loop; erasing it here would shift running
            // against watched, which are matched by position.
            child.fd = -1;
            int status = 0;
            while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
            }
            ChildOutcome& outcome = outcomes[child.index];
            // Status 0 comes only after the whole text was written, so an empty text is a result
            // too and not a failure.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                outcome.text = std::move(child.text);
            else
                outcome.failure = describeEnd(status);
        }
        std::erase_if(running, [](const Child& child) { return child.fd < 0; });
    }
    return outcomes;
}

} // namespace console
