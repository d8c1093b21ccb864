/*
 * Checks how a batch file becomes engine jobs: text is split into lines, a line is classified, a
 * set line yields a folder, an engine line yields a command line, and jobsOf joins these into
 * jobs. The BatchLines tests work on strings in memory. The BatchFileRead tests work with real
 * files, most of them in a temporary folder, and expect from readLines either the lines and no
 * error, or no lines and an error that names the file.
 */
#include "batch_file.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using batch::LineKind;

// A line is told by how it starts, "Corvex" or "set", and a set line then by the variable name
// found anywhere in it. So "setCORVEX_IN_DIR" counts without a blank, while a leading blank or
// "rem" makes the line Other.
TEST(BatchLines, Classification) {
    const struct {
        const char* line;
        LineKind kind;
    } cases[] = {
        {"Corvex5 -in_strt a.strt", LineKind::Engine},
        {"Corvex", LineKind::Engine},
        {"Corvex5.exe -t 5", LineKind::Engine}, // whatever follows the six characters
        {"Corvex set CORVEX_IN_DIR=x", LineKind::Engine},
        {"corvex5 -t 5", LineKind::Other}, // case matters
        {" Corvex5 -t 5", LineKind::Other},
        {"Corve", LineKind::Other},
        {"set CORVEX_IN_DIR=C:\\in", LineKind::InputFolder},
        {"setCORVEX_IN_DIR", LineKind::InputFolder},
        {"set CORVEX_OUT_DIR=C:\\out", LineKind::OutputFolder},
        {"set X=CORVEX_OUT_DIR CORVEX_IN_DIR", LineKind::InputFolder}, // input tested first
        {"SET CORVEX_IN_DIR=C:\\in", LineKind::Other},
        {"rem set CORVEX_IN_DIR=x", LineKind::Other},
        {"set PATH=x", LineKind::Other},
        {"set", LineKind::Other},
        {"", LineKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(batch::classifyLine(c.line), c.kind);
    }
}

// Nothing is trimmed, so blanks around a folder become part of its name, and a missing "=" reads
// the same as an empty value.
TEST(BatchLines, FolderValueKeepsEverythingAfterTheFirstEquals) {
    EXPECT_EQ(batch::folderValue("set CORVEX_IN_DIR= C:\\my models \\in "), " C:\\my models \\in ");
    EXPECT_EQ(batch::folderValue("set CORVEX_OUT_DIR=a=b"), "a=b");
    EXPECT_EQ(batch::folderValue("set CORVEX_OUT_DIR="), "");
    EXPECT_EQ(batch::folderValue("set CORVEX_OUT_DIR"), "");
}

// The line is cut at the first ">", the rest is taken from its first "-" on, and the default
// "-in_strt lot_sequence.strt" is appended unless "-in_strt" occurs in it. "Corvex5 -d -out x>y-z"
// is cut to "Corvex5 -d -out x", gives "-d -out x" and then gets the default.
TEST(BatchLines, EngineCommandLine) {
    const struct {
        const char* line;
        const char* commandLine;
    } cases[] = {
        {"Corvex5 -in_strt a.strt -t 1000 > log.txt", "-in_strt a.strt -t 1000 "},
        {"Corvex5", "-in_strt lot_sequence.strt"},
        {"Corvex5 -t 5", "-t 5 -in_strt lot_sequence.strt"},
        {"Corvex5 -d -out x>y-z", "-d -out x -in_strt lot_sequence.strt"},
        {"Corvex5 > run-log.txt", "-in_strt lot_sequence.strt"}, // the only "-" is redirected
        {"Corvex-5 -t 5", "-5 -t 5 -in_strt lot_sequence.strt"}, // the first "-" counts
        {"Corvex5 -x-in_strt", "-x-in_strt"},                    // "-in_strt" anywhere counts
        {"Corvex5 -in_strt  b.strt   ", "-in_strt  b.strt   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(batch::engineCommandLine(c.line), c.commandLine);
    }
}

TEST(BatchLines, JobsTakeTheFoldersOfTheLinesBeforeThem) {
    const std::vector<std::string> lines = {
        "Corvex5 -t 10",
        "@echo off",
        "set CORVEX_IN_DIR=in a",
        "SET CORVEX_OUT_DIR=ignored",
        "rem three other lines",
        "Corvex5 -t 20 > log",
        "set CORVEX_OUT_DIR=out",
        "set CORVEX_IN_DIR=in b",
        "Corvex5",
    };
    // A folder holds from its set line until the next one of its kind, and an engine line takes
    // the values standing at that moment.
    const std::vector<batch::Job> jobs = batch::jobsOf(lines);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].commandLine, "-t 10 -in_strt lot_sequence.strt");
    EXPECT_EQ(jobs[0].inputFolder, "");
    EXPECT_EQ(jobs[0].outputFolder, "");
    EXPECT_EQ(jobs[0].number, 1);
    // Numbers count jobs from 1, while lineIndex counts lines from 0 and includes the lines that
    // make no job.
    EXPECT_EQ(jobs[0].lineIndex, 0u);

    // Two blanks: the one before ">" stays, and the appended default brings its own.
    EXPECT_EQ(jobs[1].commandLine, "-t 20  -in_strt lot_sequence.strt");
    EXPECT_EQ(jobs[1].inputFolder, "in a");
    EXPECT_EQ(jobs[1].outputFolder, "");
    EXPECT_EQ(jobs[1].number, 2);
    EXPECT_EQ(jobs[1].lineIndex, 5u);

    EXPECT_EQ(jobs[2].inputFolder, "in b");
    EXPECT_EQ(jobs[2].outputFolder, "out");
    EXPECT_EQ(jobs[2].number, 3);
    EXPECT_EQ(jobs[2].lineIndex, 8u);

    EXPECT_TRUE(batch::jobsOf({"@echo off", "set CORVEX_IN_DIR=x"}).empty());
}

// "\r\n" is one line end, as is a lone "\r" or "\n", and no empty line follows the last end.
// "a\r\r\nb" therefore has two ends, "\r" and "\r\n", with an empty line between them.
TEST(BatchLines, SplitAtEveryKindOfLineEnd) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\n\r", {"", ""}},
        {"x\xe9\xff y", {"x\xe9\xff y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(text::splitLines(c.text), c.lines);
    }
}

class BatchFileRead : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("batch_file_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& content) {
        const std::string path = (folder_ / name).string();
        // The temporary stream is closed at the end of this statement, so the content is written
        // before the path is returned; binary mode leaves "\r\n" as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // The error, which must name the file; the lines must then be empty.
    static std::string errorOf(const std::string& path) {
        const batch::FileLines read = batch::readLines(path);
        EXPECT_TRUE(read.lines.empty());
        EXPECT_NE(read.error.find(path), std::string::npos) << read.error;
        return read.error;
    }

    std::filesystem::path folder_;
};

TEST_F(BatchFileRead, ReadsTextOfEveryShape) {
    const std::string longLine(100000, 'x');
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"Corvex5 -t 5\r\nset CORVEX_IN_DIR=in\r\n", {"Corvex5 -t 5", "set CORVEX_IN_DIR=in"}},
        {"a\rb\rc", {"a", "b", "c"}},
        {"last line without end", {"last line without end"}},
        {"Corvex5 -out r\xe9sum\xe9\n", {"Corvex5 -out r\xe9sum\xe9"}},
        {longLine + "\n" + longLine, {longLine, longLine}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 40));
        const batch::FileLines read = batch::readLines(write("ok.bat", c.content));
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.lines, c.lines);
    }
}

TEST_F(BatchFileRead, RefusesWhatIsNoBatchFile) {
    EXPECT_NE(errorOf(path("missing.bat")).find("does not exist"), std::string::npos);
    EXPECT_NE(errorOf(folder_.string()).find("folder"), std::string::npos);

    // The explicit length 14 carries the string past its NUL; built from the bare literal it would
    // end after the seven characters of "Corvex5".
    const std::string binary = write("binary.bat", std::string("Corvex5\0 -t 5\n", 14));
    EXPECT_NE(errorOf(binary).find("NUL byte at offset 7"), std::string::npos);

    // A named pipe would block a plain open until a writer comes.
    const std::string pipe = path("pipe.bat");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_NE(errorOf(pipe).find("not a regular file"), std::string::npos);
}

TEST_F(BatchFileRead, RefusesAFileOverTheLimitBeforeReadingIt) {
    const std::string big = write("big.bat", "");
    // Growing the file fills it with zero bytes, so one byte over the limit needs no real content.
    std::filesystem::resize_file(big, batch::kMaxFileBytes + 1);
    EXPECT_NE(errorOf(big).find("larger than 16 MB"), std::string::npos);

    // At the limit the file is read; these zero bytes then make it binary.
    std::filesystem::resize_file(big, batch::kMaxFileBytes);
    EXPECT_NE(errorOf(big).find("NUL byte at offset 0"), std::string::npos);
}

TEST_F(BatchFileRead, ReportsAFileThatCannotBeRead) {
    // Opens, but every read fails (nothing is mapped at address 0): unreadable even for root.
    EXPECT_NE(errorOf("/proc/self/mem").find("Input/output error"), std::string::npos);

    if (::geteuid() != 0) { // root reads files without read permission
        const std::string locked = write("locked.bat", "Corvex5\n");
        // TearDown can still remove the file, as that takes write access to the folder and not to
        // the file.
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_NE(errorOf(locked).find("Permission denied"), std::string::npos);
    }
}

} // namespace
