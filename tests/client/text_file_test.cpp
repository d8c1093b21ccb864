/*
 * Checks how text is split into lines and how a text file is read under a size limit. The
 * splitting test is a plain table of inputs and expected lines, while the reading tests share a
 * fixture that gives a test its own scratch folder and deletes it afterwards. Files are written
 * there byte for byte and read back as a text and an error, and the table expects no case to fill
 * both.
 */
#include "text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(SplitLines, EndsAtCrLfLfAndCr) {
    using Lines = std::vector<std::string>;
    // A line end closes a line and does not open another, so "a\n\n" gives "a" and "" but no third
    // line. CR directly followed by LF is one end; in "a\n\rb" they stand the other way round and
    // count as two.
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
        {"\xe9t\xe9\n", {"\xe9t\xe9"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::splitLines(c.text), c.lines) << c.text;
}

class ReadTextFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("text_file_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path folder;
};

TEST_F(ReadTextFile, ReadsTheWholeFileOrNamesItInTheError) {
    const std::string text = "line 1\r\nline 2\rlast \xff line";
    const std::string good = write("good.txt", text);
    const std::string empty = write("empty.txt", "");
    const std::string binary = write("binary.txt", std::string("a\0b", 3));
    // One byte over the limit: 2u << 20 is 2097152 and the y makes 2097153, which the last check
    // of this test then allows.
    const std::string large = write("large.txt", std::string(2u << 20, 'x') + "y");
    const std::string missing = (folder / "missing.txt").string();
    const std::string directory = folder.string();

    const struct {
        std::string path;
        std::string text;
        std::string error;
    } cases[] = {
        {good, text, ""},
        {empty, "", ""},
        {missing, "", missing + " does not exist."},
        {directory, "", directory + " is a folder, not a file."},
        {binary, "", binary + " holds a NUL byte at offset 1; it is not a text file."},
        {large, "", large + " is larger than 2 MB; it cannot be the file asked for."},
    };
    for (const auto& c : cases) {
        const text::FileText file = text::readTextFile(c.path, 2u << 20);
        EXPECT_EQ(file.text, c.text) << c.path;
        EXPECT_EQ(file.error, c.error) << c.path;
    }
    EXPECT_EQ(text::readTextFile(large, (2u << 20) + 1).text.size(), (2u << 20) + 1);
}

TEST_F(ReadTextFile, NonRegularFileIsRefused) {
    const std::string fifo = (folder / "pipe").string();
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened
    // first and looked later would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(text::readTextFile(fifo, 100).error, fifo + " is not a regular file.");
}

} // namespace
