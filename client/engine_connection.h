// The one connection to the engine library that every window calls through: the loaded
// library, its entry points, and one depth of calls in progress. A handler that runs nested in
// any engine call (through the yield message) sees the connection busy and must neither call
// in again where that would re-enter a running operation, nor release or re-initialise it.
#pragma once

#include "engine_api.h"
#include "shared_library.h"

#include <string>
#include <vector>

class EngineConnection {
public:
    // Takes a loaded library and binds all its entry points; returns the names it lacks. An
    // engine that lacks one is released at once and never called, and a connection already
    // bound stays as it was; on success the new library replaces it.
    std::vector<std::string> bind(platform::SharedLibrary library);
    // Binds a table of entry points that comes from no library (an engine linked into the
    // caller, as tests have).
    void attach(const EngineApi& api);
    // Releases the library; returns false with the loader's text when it refuses.
    bool release(std::string& error);

    bool loaded() const { return loaded_; }
    bool busy() const { return depth_ > 0; }
    // The bound entry points; only while loaded().
    const EngineApi& api() const { return api_; }

    // Marks one engine call for as long as it lives.
    class Call {
    public:
        explicit Call(EngineConnection& connection) : depth_(connection.depth_) { ++depth_; }
        ~Call() { --depth_; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        int& depth_;
    };

private:
    platform::SharedLibrary library_;
    EngineApi api_;
    bool loaded_ = false;
    int depth_ = 0;
};
