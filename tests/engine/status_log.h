// The status texts a fab sends to its window, kept for a test.
#pragma once

#include "corvex5.h"
#include "wmsg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvex_test {

struct StatusLog {
    StatusLog() : window(RegisterWindowProc(&proc, this)) {}
    ~StatusLog() { UnregisterWindowProc(window); }
    static intptr_t proc(void* context, uint32_t msg, uintptr_t, intptr_t lparam) {
        if (msg == CORVEX_MSG_STATUS)
            static_cast<StatusLog*>(context)->texts.emplace_back(
                reinterpret_cast<const char*>(lparam));
        return 0;
    }
    std::vector<std::string> texts;
    uint32_t window;
};

} // namespace corvex_test
