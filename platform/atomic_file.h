// Files written whole or not at all: the content goes into a temporary file beside the target,
// created exclusively under a name of this process (never a link, never somebody else's file),
// synced to disk and then renamed over the target. Only that temporary file is ever removed.
// Every file the programs write whole goes through it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class Existing {
    Replace, // the target, if any, is replaced; the new file keeps its permissions
    Keep,    // the target is written only when no file of that name exists (EEXIST otherwise)
};

// 0 when written, else the errno of the step that failed.
int writeFileAtomically(const std::string& path, std::string_view content,
                        Existing existing = Existing::Replace);

// The temporary name a process uses for its attempt-th try: "PATH.<pid>-<attempt>.part".
std::string temporaryNameOf(const std::string& path, long pid, int attempt);

} // namespace platform
