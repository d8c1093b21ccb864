// Window messages between an engine and its front end: a process-wide table of window
// procedures addressed by 32-bit handles. It lives in its own shared library so that the
// front end and any engine it loads see one and the same table.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t (*WindowProc)(void* context, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Returns a non-zero handle that stays unique for the life of the process.
uint32_t RegisterWindowProc(WindowProc proc, void* context);
void UnregisterWindowProc(uint32_t handle);
// Calls the handle's procedure synchronously on the calling thread and returns its result;
// 0 for an unknown handle. A procedure may send further messages or unregister itself.
intptr_t SendMessageA(uint32_t handle, uint32_t msg, uintptr_t wparam, intptr_t lparam);

#ifdef __cplusplus
}
#endif
