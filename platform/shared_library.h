// A shared library loaded by absolute path (dlopen/dlsym/dlclose), with the loader's own
// error text when something fails.
#pragma once

#include <string>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Loads the library at an absolute path; a relative path is refused so that no search
    // path or working folder can substitute another library. On failure returns false and
    // sets error().
    bool open(const std::string& absolute_path);
    // Releases the library; returns false and sets error() when the loader refuses.
    bool close();
    bool isOpen() const { return handle_ != nullptr; }
    // nullptr when the library lacks the name.
    void* symbol(const char* name) const;
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Absolute folder of the library or program that contains the given address, with a
// trailing '/'; empty when it cannot be told.
std::string folderOfAddress(const void* address);

} // namespace platform
