/*
 * Checks that platform::readPlainFile returns a file's text up to a byte limit, and names the
 * obstacle when it can't. A table of paths of different kinds goes through the reader, and each
 * result is compared by problem, errno value, wording from refusal and text size. The second test
 * reads from /proc, where the size can't be known in advance.
 */
#include "plain_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using platform::Links;
using platform::ReadProblem;

class PlainFileRead : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("plain_file_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned.
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }
    fs::path folder_;
};

TEST_F(PlainFileRead, ReadsAPlainFileOrTellsWhatStandsInItsPlace) {
    const std::string text(70000, 'x'); // more than one read
    const std::string plain = write("plain.txt", text);
    const std::string atLimit = write("limit.txt", std::string(100, 'y'));
    const std::string empty = write("empty.txt", "");
    const std::string pipe = (folder_ / "pipe").string();
    // Nothing ever writes to this pipe, so a reader that opened it in blocking mode would hang the
    // test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string link = (folder_ / "link").string();
    fs::create_symlink(plain, link);
    const std::string loop = (folder_ / "loop").string();
    // The link names itself, so following it can only end in ELOOP.
    fs::create_symlink(loop, loop);

    // The limit is inclusive: 100 bytes pass at a limit of 100 and are TooLarge at 99. The error
    // is an errno value and stays 0 when the path was recognised but turned down for its kind or
    // size. A path below a plain file gives ENOTDIR, yet counts as Missing like ENOENT.
    const struct {
        std::string path;
        std::size_t limit;
        Links links;
        ReadProblem problem;
        int error;
        std::string refusal;
    } cases[] = {
        {plain, text.size(), Links::Follow, ReadProblem::None, 0, ""},
        {atLimit, 100, Links::Follow, ReadProblem::None, 0, ""},
        {atLimit, 99, Links::Follow, ReadProblem::TooLarge, 0, "too large"},
        {empty, 0, Links::Follow, ReadProblem::None, 0, ""},
        {link, text.size(), Links::Follow, ReadProblem::None, 0, ""},
        {link, text.size(), Links::Refuse, ReadProblem::Unopened, ELOOP,
         "is a loop of symbolic links"},
        {loop, 100, Links::Follow, ReadProblem::Unopened, ELOOP, "is a loop of symbolic links"},
        {(folder_ / "missing").string(), 100, Links::Follow, ReadProblem::Missing, ENOENT,
         "no such file"},
        {plain + "/below", 100, Links::Follow, ReadProblem::Missing, ENOTDIR, "no such file"},
        {folder_.string(), 100, Links::Follow, ReadProblem::Folder, 0, "is a folder, not a file"},
        {pipe, 100, Links::Follow, ReadProblem::NamedPipe, 0, "is a named pipe, not a file"},
        {"/dev/null", 100, Links::Follow, ReadProblem::Device, 0, "is a device, not a file"},
    };
    for (const auto& c : cases) {
        const platform::PlainFile file = platform::readPlainFile(c.path, c.limit, c.links);
        EXPECT_EQ(file.problem, c.problem) << c.path;
        EXPECT_EQ(file.error, c.error) << c.path;
        EXPECT_EQ(platform::refusal(file, "too large"), c.refusal) << c.path;
        // A failed read must hand back no text at all. The size is looked up only for successes,
        // since file_size throws for a path that does not exist.
        EXPECT_EQ(file.text.size(), c.problem == ReadProblem::None ? fs::file_size(c.path) : 0u)
            << c.path;
    }
    // The table compares sizes only; this compares the bytes, so pieces joined wrongly would show.
    EXPECT_EQ(platform::readPlainFile(plain, text.size()).text, text);
}

// A file whose size the system does not report is still read whole, and still bounded.
TEST_F(PlainFileRead, FileOfUnreportedSizeIsBoundedByTheLimit) {
    const platform::PlainFile status = platform::readPlainFile("/proc/self/status", 1u << 20);
    ASSERT_EQ(status.problem, ReadProblem::None);
    EXPECT_NE(status.text.find("Pid:"), std::string::npos);
    // The status text is longer than 10 bytes, so the limit has to hold for the bytes actually
    // read, not for a reported size.
    EXPECT_EQ(platform::readPlainFile("/proc/self/status", 10).problem, ReadProblem::TooLarge);
}

} // namespace
