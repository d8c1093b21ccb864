// A scriptable stand-in for the simulation engine: the 26 entry points of corvex5.h, each of
// which records its call with the values behind its arguments and returns a scripted result.
// During a call it can send window messages to the handle it got from _Corvex_Init.
//
// The library is loaded by absolute path exactly as the front end loads an engine; a test
// opens the same file itself, keeps it loaded for its whole run, and reaches the script
// through the one extra export FakeEngine_control.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FakeCall {
    std::string name;
    std::vector<int32_t> ints;      // integer arguments in order (the save flag as 0 or 1)
    std::vector<std::string> texts; // text arguments in order
};

struct FakeMessage {
    uint32_t msg;
    std::string text; // sent as lparam; unused for the yield message
};

// What the n-th call of an entry point does beyond recording itself.
struct FakeScript {
    std::vector<FakeMessage> messages; // sent in order before the call returns
    std::function<void()> action;      // runs after the messages
    std::optional<int32_t> result;
};

class FakeEngineControl {
public:
    // Forgets calls, scripts and results.
    virtual void clear() = 0;
    // Recording off keeps long benchmark runs from growing the call list.
    virtual void setRecording(bool on) = 0;
    virtual const std::vector<FakeCall>& calls() const = 0;
    // Result of every call of the entry point without a script of its own. By default
    // _Corvex_Sim returns the minutes it was asked for and every other entry point 0.
    virtual void setResult(std::string_view entry, int32_t result) = 0;
    // Script for the call with the given 1-based number among the calls of the entry point
    // since the last clear().
    virtual void script(std::string_view entry, int callNumber, FakeScript script) = 0;
    // Sent once per _Corvex_Sim call, before its own script; empty = none.
    virtual void setMessagesPerSim(std::vector<FakeMessage> messages) = 0;

protected:
    ~FakeEngineControl() = default;
};

extern "C" FakeEngineControl* FakeEngine_control();
using FakeEngineControlFn = FakeEngineControl* (*)();
