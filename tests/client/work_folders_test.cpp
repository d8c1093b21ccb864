// Where the settings file and IN and OUT live: beside a program whose folder can be written,
// else in the user's XDG folders, IN seeded from beside the program.
#include "work_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch folder that lives as long as the object. Pass it by reference, as programIn() takes
// it: the destructor of a copy would delete the folder under the original.
struct Folder {
    Folder() {
        // mkdtemp writes the unique name over the X's, so it needs a string of its own that it may
        // change.
        std::string pattern = (fs::temp_directory_path() / "work-folders-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder() { fs::remove_all(path); }
    std::string path;
};

std::string read(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A program folder with the demo's model and batch file, as installed.
std::string programIn(const Folder& root) {
    // The trailing slash is part of the value, because file names are appended to these folder
    // strings directly, here and in the checks.
    const std::string program = root.path + "/program/";
    fs::create_directories(program + "IN");
    std::ofstream(program + "IN/mach_dat.mset") << "demo";
    std::ofstream(program + "brindale.bat") << "set CORVEX_OUT_DIR=OUT";
    return program;
}

TEST(WorkFolders, BesideAWritableProgramOrInTheUsersFolders) {
    Folder root;
    const std::string program = programIn(root);
    const std::string home = root.path + "/home";
    const struct {
        const char* what;
        bool writable;
        work::UserEnvironment environment;
        std::string settings, work; // empty: the program's folder
    } cases[] = {
        {"a writable program folder keeps everything", true, {"/x", "/y", home}, "", ""},
        {"the XDG folders",
         false,
         {root.path + "/cfg", root.path + "/data", home},
         root.path + "/cfg/Brindale/",
         root.path + "/data/Brindale/"},
        {"HOME when XDG is unset",
         false,
         {"", "", home},
         home + "/.config/Brindale/",
         home + "/.local/share/Brindale/"},
        {"relative XDG folders are ignored",
         false,
         {"cfg", "data", home},
         home + "/.config/Brindale/",
         home + "/.local/share/Brindale/"},
    };
    // The cases share one root, so the last one meets the folders under home that the case before
    // it already filled, and must give the same result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const work::WorkFolders f = work::workFolders(program, c.writable, c.environment);
        EXPECT_EQ(f.problem, "");
        EXPECT_EQ(f.settings, c.settings.empty() ? program : c.settings);
        EXPECT_EQ(f.work, c.work.empty() ? program : c.work);
        // With a writable program folder nothing is copied or made, so the checks on seeded files
        // hold for the user's folders alone.
        if (c.writable)
            continue;
        EXPECT_TRUE(fs::is_directory(f.settings));
        EXPECT_TRUE(fs::is_directory(f.work + "OUT"));
        EXPECT_EQ(read(f.work + "IN/mach_dat.mset"), "demo");
        EXPECT_EQ(read(f.work + "brindale.bat"), "set CORVEX_OUT_DIR=OUT");
    }
    // /x was the XDG configuration folder offered in the writable case; it must be left alone when
    // the program's own folder is used.
    EXPECT_FALSE(fs::exists("/x/Brindale"));
}

TEST(WorkFolders, TheUsersModelAndBatchFileAreNeverOverwritten) {
    Folder root;
    const std::string program = programIn(root);
    const std::string data = root.path + "/data";
    // Both files exist before the call and differ from the installed ones, so seeding that copied
    // over them would show in the text.
    fs::create_directories(data + "/Brindale/IN");
    std::ofstream(data + "/Brindale/IN/mach_dat.mset") << "edited";
    std::ofstream(data + "/Brindale/brindale.bat") << "edited";
    // The home can stay empty because both XDG folders are given as absolute paths.
    const work::WorkFolders f = work::workFolders(program, false, {root.path + "/cfg", data, ""});
    EXPECT_EQ(read(f.work + "IN/mach_dat.mset"), "edited");
    EXPECT_EQ(read(f.work + "brindale.bat"), "edited");
}

TEST(WorkFolders, WithoutAHomeTheProgramsFolderStaysAndSaysWhy) {
    const work::WorkFolders f = work::workFolders("/opt/p/", false, {"", "", ""});
    EXPECT_EQ(f.settings, "/opt/p/");
    EXPECT_EQ(f.work, "/opt/p/");
    // Looks for the variable's name and leaves the rest of the wording free.
    EXPECT_NE(f.problem.find("HOME"), std::string::npos);
}

} // namespace
