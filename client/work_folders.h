// Where Brindale keeps its settings file and its IN and OUT folders, which the console takes too
// when nothing names its own. A program folder that can be written keeps them beside the
// program, as always; an installed program, whose folder belongs to root, keeps the settings in
// the user's configuration folder and IN and OUT in the user's data folder (XDG base
// directories), IN seeded with the model beside the program.
#pragma once

#include <string>

namespace work {

struct WorkFolders {
    std::string settings; // the settings file's folder, with a trailing separator
    std::string work;     // the folder of IN and OUT, with a trailing separator
    std::string problem;  // why the user's folders could not be made; empty when they were
};

// The environment the choice reads: XDG_CONFIG_HOME, XDG_DATA_HOME and HOME (empty when unset).
struct UserEnvironment {
    std::string configHome, dataHome, home;
};
UserEnvironment userEnvironment();

// `program` with a trailing separator. Makes the user's folders when they are needed and
// copies program/IN and program/brindale.bat into the user's folder where they are missing.
WorkFolders workFolders(const std::string& program, bool programWritable,
                        const UserEnvironment& environment);

// Whether the program may write into its folder.
bool folderWritable(const std::string& folder);

} // namespace work
