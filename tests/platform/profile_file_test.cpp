/*
 * Checks platform::ProfileFile, which loads an INI file, looks up values by section and key,
 * changes them in memory and writes them back on save. The tests put exact bytes on disk, line
 * ends included, and compare exact bytes afterwards, because lines that were not set must survive
 * unchanged. A save reports failure through its return value and an error text.
 */
#include "profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's, so tests run side by side do not share a file.
        folder = fs::temp_directory_path() /
                 ("profile_file_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Only the path is set here; a test that does not call write starts with no file.
        path = (folder / "Brindale.ini").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    std::string path;
};

TEST_F(ProfileFileTest, ValuesAreTheRawTextAfterTheFirstEquals) {
    // The section and the key differ in case from the lookups below, and blanks surround the key.
    // The value still keeps its later equals sign, comma, quotes and trailing blank; only the line
    // end is dropped.
    write("[BatchFile]\r\n"
          "File=C:\\runs\\new\\brindale.bat\r\n"
          "[commandline]\r\n"
          "Other=1\r\n"
          " line =-in_strt a.strt -out x,y -t 5000 \"q\"=z \r\n");
    const auto file = platform::ProfileFile::load(path);
    EXPECT_EQ(file.value("BatchFile", "File"), "C:\\runs\\new\\brindale.bat");
    EXPECT_EQ(file.value("CommandLine", "Line"), "-in_strt a.strt -out x,y -t 5000 \"q\"=z ");
    // Lines come back raw, with the leading blank that the key lookup ignores.
    EXPECT_EQ(file.sectionLines("CommandLine"),
              (std::vector<std::string>{"Other=1", " line =-in_strt a.strt -out x,y -t 5000 "
                                                   "\"q\"=z "}));
    // The key exists, but in the other section, so it must not be found here.
    EXPECT_EQ(file.value("BatchFile", "Line"), std::nullopt);
    EXPECT_EQ(file.value("Missing", "File"), std::nullopt);
}

TEST_F(ProfileFileTest, AMissingFileHasNoValues) {
    const auto file = platform::ProfileFile::load(path);
    EXPECT_EQ(file.value("BatchFile", "File"), std::nullopt);
    EXPECT_TRUE(file.sectionLines("BatchFile").empty());
}

TEST_F(ProfileFileTest, WritingKeepsEveryOtherLineAndTheLineEnds) {
    write("; kept comment\r\n[BatchFile]\r\nFile=old.bat\r\nNote=kept\r\n\r\n[Other]\r\nA=1\r\n");
    auto file = platform::ProfileFile::load(path);
    // The three calls cover the three cases: an existing key is replaced in place, a missing
    // section is added at the end of the file, and a new key goes after the last line of its
    // section. New lines take the file's CR LF ends.
    file.setValue("BatchFile", "File", "new, with comma.bat");
    file.setValue("CommandLine", "Line", "-t 5");
    file.setValue("Other", "B", "2");
    std::string error;
    ASSERT_TRUE(file.save(path, error)) << error;
    EXPECT_EQ(read(), "; kept comment\r\n[BatchFile]\r\nFile=new, with comma.bat\r\nNote=kept\r\n"
                      "\r\n[Other]\r\nA=1\r\nB=2\r\n[CommandLine]\r\nLine=-t 5\r\n");
    EXPECT_EQ(platform::ProfileFile::load(path).value("BatchFile", "File"), "new, with comma.bat");
}

TEST_F(ProfileFileTest, ANewFileIsCreatedWithOrdinaryPermissions) {
    auto file = platform::ProfileFile::load(path);
    file.setValue("BatchFile", "File", "brindale.bat");
    std::string error;
    ASSERT_TRUE(file.save(path, error)) << error;
    // With no earlier file to follow, lines end in a plain LF.
    EXPECT_EQ(read(), "[BatchFile]\nFile=brindale.bat\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask can be read only by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022, for example, the new file must have mode 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "Brindale.ini");
}

TEST_F(ProfileFileTest, AFailedWriteSaysWhyAndLeavesTheOldFileWhole) {
    write("[BatchFile]\nFile=old.bat\n");
    auto file = platform::ProfileFile::load(path);
    file.setValue("BatchFile", "File", "new.bat");
    std::string error;
    // The target's folder does not exist, so no file can be created there.
    EXPECT_FALSE(file.save((folder / "missing" / "Brindale.ini").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(), "[BatchFile]\nFile=old.bat\n");
}

} // namespace
