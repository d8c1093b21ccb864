/*
 * Owns one loader handle and releases it on destruction, on reopening and on move assignment.
 * open() and close() keep the loader's message in the object for error(). folderOfAddress() stands
 * apart and asks the loader which loaded file an address belongs to.
 */
#include "shared_library.h"

#include <cstdlib>
#include <dlfcn.h>
#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary() {
    close();
}

// The source is left with a null handle, so its destructor does not release the library now owned
// here.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool SharedLibrary::open(const std::string& absolute_path) {
    close();
    error_.clear();
    if (absolute_path.empty() || absolute_path.front() != '/') {
        error_ = absolute_path + ": not an absolute path";
        return false;
    }
    // Discards an older message, so that the text read after a failure belongs to this call.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here, not at their first call. RTLD_LOCAL keeps the
    // library's names out of the lookups of libraries loaded later.
    handle_ = dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* text = dlerror();
        error_ = text ? text : absolute_path + ": cannot be loaded";
        return false;
    }
    return true;
}

bool SharedLibrary::close() {
    if (handle_ == nullptr)
        return true;
    dlerror();
    // The handle is forgotten even when the release fails, so a second close() does nothing and
    // returns true.
    const int rc = dlclose(std::exchange(handle_, nullptr));
    if (rc != 0) {
        const char* text = dlerror();
        error_ = text ? text : "the library could not be released";
        return false;
    }
    return true;
}

void* SharedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr)
        return nullptr;
    return dlsym(handle_, name);
}

std::string folderOfAddress(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    // A program started by a relative path is named relatively; libraries are named by the
    // path they were loaded from, which the loader keeps absolute here.
    if (path.empty() || path.front() != '/') {
        // Resolves against the current working folder. realpath() allocates the result, which is
        // freed once copied.
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return {};
        path = resolved;
        free(resolved);
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace platform
