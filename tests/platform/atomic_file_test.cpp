/*
 * Checks that platform::writeFileAtomically replaces a file as a whole and returns 0 or an errno
 * value. The fixture gives each test an empty folder; the tests write through the function and
 * judge content, permissions and leftovers from what is then on disk. One test works out the
 * writer's temporary names beforehand, so that it can occupy them.
 */
#include "atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AtomicFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("atomic_file_test_" + std::to_string(::getpid()));
        // A killed run with the same process id may have left files here, and they would upset the
        // entry counts below.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(AtomicFile, ReplacesWholeAndKeepsPermissions) {
    const std::string path = (folder_ / "report.out").string();
    ASSERT_EQ(platform::writeFileAtomically(path, "old"), 0);
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(platform::writeFileAtomically(path, "new text"), 0);
    EXPECT_EQ(textOf(path), "new text");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mode was narrowed to 0640 between the two writes, so a replacement file with default
    // permissions would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A single entry shows that no temporary file was left beside the report.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

    EXPECT_EQ(platform::writeFileAtomically((folder_ / "gone/x").string(), "x"), ENOENT);
}

TEST_F(AtomicFile, NeverFollowsALinkNorRemovesAnotherFile) {
    // A user's link and a user's file under the names this process would try first.
    const fs::path victim = folder_ / "victim";
    std::ofstream(victim) << "precious";
    const std::string path = (folder_ / "summary.csv").string();
    // The names for attempts 0 and 1 are both taken, so the write has to succeed without either:
    // writing through the link would change the victim.
    const fs::path link = platform::temporaryNameOf(path, ::getpid(), 0);
    const fs::path file = platform::temporaryNameOf(path, ::getpid(), 1);
    fs::create_symlink(victim, link);
    std::ofstream(file) << "mine";

    ASSERT_EQ(platform::writeFileAtomically(path, "rows"), 0);
    EXPECT_EQ(textOf(path), "rows");
    EXPECT_EQ(textOf(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(textOf(file), "mine");
}

TEST_F(AtomicFile, KeepWritesOnlyAFileThatIsNotThere) {
    const std::string path = (folder_ / "set.mset").string();
    EXPECT_EQ(platform::writeFileAtomically(path, "first", platform::Existing::Keep), 0);
    // With Keep, an existing file is reported as EEXIST and its text stays as it was.
    EXPECT_EQ(platform::writeFileAtomically(path, "second", platform::Existing::Keep), EEXIST);
    EXPECT_EQ(textOf(path), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

} // namespace
