#include "kernel/messages.h"

#include "corvex5.h"
#include "wmsg.h"

#include <cstdio>

namespace corvex {

void Messenger::status(std::string_view text) const {
    if (window_ == 0)
        return;
    std::string copy(text);
    for (char& c : copy)
        if (c == '=')
            c = ':';
    SendMessageA(window_, CORVEX_MSG_STATUS, 0, reinterpret_cast<intptr_t>(copy.c_str()));
}

void Messenger::progress(int percent, int wip) const {
    if (window_ == 0)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Status = %3d%% wip = %d;", percent, wip);
    SendMessageA(window_, CORVEX_MSG_STATUS, 0, reinterpret_cast<intptr_t>(text));
}

void Messenger::lotReady(std::string_view text) const {
    if (window_ == 0)
        return;
    const std::string copy(text);
    SendMessageA(window_, CORVEX_MSG_LOTS_READY, 0, reinterpret_cast<intptr_t>(copy.c_str()));
}

void Messenger::yieldNow() {
    last_yield_ = clock_();
    if (window_ != 0)
        SendMessageA(window_, CORVEX_MSG_YIELD, 0, 0);
}

} // namespace corvex
