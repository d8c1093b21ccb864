/*
 * Hands out 32-bit handles for pairs of procedure and context and calls them by handle.
 * Registering, unregistering and sending share one mutex-guarded table; sending copies the entry
 * out under the lock, so the call stays valid even if the procedure erases its own entry.
 */
#include "wmsg.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Target {
    WindowProc proc;
    void* context;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<uint32_t, Target> targets;
    uint32_t last_handle = 0;
};

// Built on first use, so a registration made during another library's static initialization
// already finds a live table.
Table& table() {
    static Table instance;
    return instance;
}

} // namespace

extern "C" uint32_t RegisterWindowProc(WindowProc proc, void* context) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // When the counter wraps past 0xFFFFFFFF, 0 is skipped because callers are promised a non-zero
    // handle.
    do {
        ++t.last_handle;
    } while (t.last_handle == 0 || t.targets.contains(t.last_handle));
    t.targets[t.last_handle] = Target{proc, context};
    return t.last_handle;
}

extern "C" void UnregisterWindowProc(uint32_t handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.targets.erase(handle);
}

extern "C" intptr_t SendMessageA(uint32_t handle, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    Target target{};
    {
        // The lock is not held during the call: the procedure may send or unregister.
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.targets.find(handle);
        if (it == t.targets.end() || it->second.proc == nullptr)
            return 0;
        target = it->second;
    }
    return target.proc(target.context, msg, wparam, lparam);
}
