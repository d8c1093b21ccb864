// libCorvex5.so loaded by path with its 26 entry points bound, as the front end binds them,
// and the window messages it sends.
#pragma once

#include "corvex5.h"
#include "loaded_library.h"
#include "shared_library.h"
#include "wmsg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvex_test {

inline std::string binFolder() {
    static const int anchor = 0;
    return std::filesystem::absolute(platform::folderOfAddress(&anchor)).string();
}

inline std::string enginePath() {
    return binFolder() + "libCorvex5.so";
}

struct Messages {
    std::vector<std::string> status, ready;
    int yields = 0;
    int yields_before_slow_handler = -1;
    bool slow_first_progress = false;        // the window is busy for 60 ms at the first report
    std::function<void()> on_first_progress; // what a handler does inside the engine's call
    // Called with every message's number and text; what a handler does inside any call.
    std::function<void(uint32_t msg, const std::string& text)> on_message;

    static intptr_t proc(void* context, uint32_t msg, uintptr_t, intptr_t lparam) {
        auto* self = static_cast<Messages*>(context);
        if (self->on_message)
            self->on_message(msg, lparam != 0 ? reinterpret_cast<const char*>(lparam) : "");
        if (msg == CORVEX_MSG_STATUS) {
            self->status.emplace_back(reinterpret_cast<const char*>(lparam));
            if (self->on_first_progress && self->status.back().find('=') != std::string::npos)
                std::exchange(self->on_first_progress, nullptr)();
            if (self->slow_first_progress && self->yields_before_slow_handler < 0 &&
                self->status.back().find('=') != std::string::npos) {
                self->yields_before_slow_handler = self->yields;
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
        } else if (msg == CORVEX_MSG_LOTS_READY)
            self->ready.emplace_back(reinterpret_cast<const char*>(lparam));
        else if (msg == CORVEX_MSG_YIELD)
            ++self->yields;
        return 0;
    }
    bool statusContains(const std::string& part) const {
        for (const auto& s : status)
            if (s.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// The engine loaded by path with its entry points bound, as the front end binds them.
struct Engine {
    Engine() {
        EXPECT_TRUE(library.open(enginePath())) << library.error();
#define CORVEX_BIND(name) name = reinterpret_cast<decltype(&::name)>(library.symbol(#name));
        CORVEX_ENTRY_POINTS(CORVEX_BIND)
#undef CORVEX_BIND
        window = RegisterWindowProc(&Messages::proc, &messages);
    }
    ~Engine() {
        if (library.isOpen() && _Corvex_UndoInit)
            _Corvex_UndoInit();
        UnregisterWindowProc(window);
    }

    int32_t init(const std::string& command, const std::string& in, const std::string& out) {
        char c[CORVEX_COMMAND_LINE_BUFFER] = {}, i[CORVEX_COMMAND_LINE_BUFFER] = {},
             o[CORVEX_COMMAND_LINE_BUFFER] = {};
        command.copy(c, sizeof c - 1);
        in.copy(i, sizeof i - 1);
        out.copy(o, sizeof o - 1);
        const int32_t remote = 0;
        return _Corvex_Init(&window, c, i, o, &remote);
    }
    int32_t sim(int32_t minutes, const std::string& text = "") {
        char command[CORVEX_COMMAND_TEXT_BUFFER] = {};
        text.copy(command, sizeof command - 1);
        return _Corvex_Sim(&minutes, command);
    }

    platform::SharedLibrary library;
    Messages messages;
    uint32_t window = 0;
#define CORVEX_MEMBER(name) decltype(&::name) name = nullptr;
    CORVEX_ENTRY_POINTS(CORVEX_MEMBER)
#undef CORVEX_MEMBER
};

} // namespace corvex_test
