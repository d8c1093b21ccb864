// The one driver of the engine library that Brindale and the console call through: the loaded
// library, its entry points, its window messages, the status texts of the call in progress,
// and one depth of calls in progress. A handler that runs nested in any engine call (through
// the yield message) sees the connection busy and must neither call in again where that would
// re-enter a running operation, nor release or re-initialise it; the connection refuses both.
#pragma once

#include "engine_api.h"
#include "shared_library.h"
#include "status_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The engine library's file name, loaded from the folder of the program that drives it.
inline constexpr const char* kEngineFile = "libCorvex5.so";

// A text as the engine reads it: a buffer of its fixed size, always terminated, cut to fit.
template <std::size_t N> std::array<char, N> engineText(std::string_view text) {
    std::array<char, N> buffer{};
    std::copy_n(text.data(), std::min(text.size(), N - 1), buffer.begin());
    return buffer;
}

// What the engine's window messages tell, as the connection passes them on.
class EngineListener {
public:
    // A status text with "=", its fields as far as they convert.
    virtual void progressText(const run::StatusText&) {}
    // A progress report whose percentage and WIP both convert; after its progressText.
    virtual void progress(int32_t /*percent*/, int32_t /*wip*/) {}
    // Any other status text: what the engine does, or why it refuses.
    virtual void status(const std::string&) {}
    virtual void lotsReady(const std::string&) {}
    virtual void yield() {}

protected:
    ~EngineListener() = default;
};

class EngineConnection {
public:
    EngineConnection() = default;
    ~EngineConnection();
    // Registered with the messenger under its own address.
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    // Registers for the engine's messages, which go to `listener` from then on; the handle is
    // window(), given to the engine at every initialise.
    void listen(EngineListener& listener);
    uint32_t window() const { return window_; }

    // Loads the library at `path` and binds it, as bind() does. On failure returns false with
    // the loader's text in `error`, or the names the engine lacks in `missing`.
    bool load(const std::string& path, std::string& error, std::vector<std::string>& missing);
    // Takes a loaded library and binds all its entry points; returns the names it lacks. An
    // engine that lacks one is released at once and never called, and a connection already
    // bound stays as it was; on success the new library replaces it.
    std::vector<std::string> bind(platform::SharedLibrary library);
    // Binds a table of entry points that comes from no library (an engine linked into the
    // caller, as tests have).
    void attach(const EngineApi& api);
    // Releases the library; returns false with the reason when the connection is busy (and
    // stays as it was) or the loader refuses.
    bool release(std::string& error);

    // Initialize with the texts in the engine's buffers and this connection's window. False
    // when the engine refuses, or when the connection is busy and the engine is not called;
    // reasons() says why.
    bool initialise(std::string_view commandLine, std::string_view inputFolder,
                    std::string_view outputFolder, bool remote);
    // The plain status texts since the outermost call in progress (or the last one) began,
    // joined: what the engine said when it refused.
    std::string reasons() const;

    bool loaded() const { return loaded_; }
    bool busy() const { return depth_ > 0; }
    // The bound entry points; only while loaded().
    const EngineApi& api() const { return api_; }

    // Marks one engine call for as long as it lives.
    class Call {
    public:
        explicit Call(EngineConnection& connection);
        ~Call() { --connection_.depth_; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        EngineConnection& connection_;
    };

private:
    static intptr_t receive(void* context, uint32_t message, uintptr_t, intptr_t lparam);
    void receiveStatus(const char* text);

    platform::SharedLibrary library_;
    EngineApi api_;
    bool loaded_ = false;
    int depth_ = 0;
    EngineListener* listener_ = nullptr;
    uint32_t window_ = 0;
    std::vector<std::string> statusTexts_;
};
