/*
 * Checks the window message calls: a registered procedure gets a handle, SendMessageA calls it
 * with its context and returns its result, and unregistering ends delivery. Recorder is the
 * context shared by both handlers; it logs messages and can forward or unregister from inside a
 * call.
 */
#include "wmsg.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Recorder {
    std::vector<uint32_t> messages;
    uint32_t self = 0;
    uint32_t forward_to = 0; // re-sends every message there when set
};

intptr_t record(void* context, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    auto* r = static_cast<Recorder*>(context);
    r->messages.push_back(msg);
    if (r->forward_to != 0)
        SendMessageA(r->forward_to, msg + 1, wparam, lparam);
    // The result depends on both arguments, so a test can tell that they arrived: 0x0BD0 with 5
    // gives 0x0BD5.
    return static_cast<intptr_t>(msg) + lparam;
}

intptr_t unregisterSelf(void* context, uint32_t, uintptr_t, intptr_t) {
    UnregisterWindowProc(static_cast<Recorder*>(context)->self);
    return 7;
}

} // namespace

TEST(WindowMessages, DeliversToTheRightHandleAndReturnsItsResult) {
    Recorder a, b;
    const uint32_t ha = RegisterWindowProc(record, &a);
    const uint32_t hb = RegisterWindowProc(record, &b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(SendMessageA(hb, 0x0BD0, 0, 5), 0x0BD0 + 5);
    EXPECT_TRUE(a.messages.empty());
    EXPECT_EQ(b.messages, std::vector<uint32_t>{0x0BD0});
    UnregisterWindowProc(ha);
    UnregisterWindowProc(hb);
    // A handle that is no longer registered yields 0.
    EXPECT_EQ(SendMessageA(ha, 1, 0, 0), 0);
}

TEST(WindowMessages, HandlerMaySendAndUnregisterInsideACall) {
    Recorder inner, outer, once;
    const uint32_t hi = RegisterWindowProc(record, &inner);
    outer.forward_to = hi;
    const uint32_t ho = RegisterWindowProc(record, &outer);
    SendMessageA(ho, 10, 0, 0);
    // The outer handler got 10 and sent 11 on while its own call was still running.
    EXPECT_EQ(inner.messages, std::vector<uint32_t>{11});

    once.self = RegisterWindowProc(unregisterSelf, &once);
    // The handler removes itself during this call, yet its 7 still comes back; the next send finds
    // nobody and gives 0.
    EXPECT_EQ(SendMessageA(once.self, 1, 0, 0), 7);
    EXPECT_EQ(SendMessageA(once.self, 1, 0, 0), 0);
    UnregisterWindowProc(hi);
    UnregisterWindowProc(ho);
}
