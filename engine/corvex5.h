// The 26 entry points of a simulation engine, as the front end calls them.
//
// Every argument is the address of a caller-owned value: a 32-bit signed integer, a one-byte
// flag, or a NUL-terminated 8-bit text in a fixed buffer (256 bytes for the command line and
// the folders, 101 bytes for the command text of _Corvex_Sim). The engine only reads through
// these addresses and keeps none of them after the call returns. Every result is a 32-bit
// signed integer; where the front end relies on none, the engine returns 0.
//
// All calls come from one thread, one at a time. While a call runs, the engine sends the
// messages below to the window handle it was given by _Corvex_Init (see platform/wmsg.h);
// a message's text stays valid until SendMessageA returns.
#pragma once

#include <stdint.h>

#define CORVEX_MSG_STATUS 0x0BD0u     // lparam: const char* status text
#define CORVEX_MSG_LOTS_READY 0x0BD1u // lparam: const char* lot text
#define CORVEX_MSG_YIELD 0x0BD2u      // let the front end process pending input

#define CORVEX_COMMAND_LINE_BUFFER 256
#define CORVEX_COMMAND_TEXT_BUFFER 101

#ifdef __cplusplus
extern "C" {
#endif

// 0 = ready; anything else = refused, after a status message saying why.
int32_t _Corvex_Init(const uint32_t* window, const char* command_line, const char* input_dir,
                     const char* output_dir, const int32_t* remote);
// Enters the lot of a new-lot command text (if any), then advances by up to *minutes.
// Returns the minutes advanced, -1 when the command text cannot be read.
int32_t _Corvex_Sim(const int32_t* minutes, const char* command);
int32_t _Corvex_GetToolsetCount(void);
int32_t _Corvex_GetWip(void);
int32_t _Corvex_GetBufferSize(const int32_t* toolset);
// Index 0: the number of finished lots; every index 0..n-1 sends one lots-ready message.
int32_t _Corvex_GetOutput(const int32_t* index);
int32_t _Corvex_GetFinalOutput(void);
int32_t _Corvex_PrintLotStat(void);
int32_t _Corvex_PrintFabStat(void);
int32_t _Corvex_UndoInit(void);
int32_t _Corvex_ChangeWip(const int32_t* wip);
// -2 = toolset or count not available.
int32_t _Corvex_MachineCount(const int32_t* toolset, const int32_t* count);
// Toolset of the lot; 9990 stored, 9997 scrapped, 9998 ready, 9999 unknown.
int32_t _Corvex_FindLot(const int32_t* lot);
int32_t _Corvex_ChangePrio(const int32_t* lot, const int32_t* priority);
int32_t _Corvex_StoreLot(const int32_t* lot);
int32_t _Corvex_RetrieveLot(const int32_t* lot);
int32_t _Corvex_GetRecentBufAve(const int32_t* toolset);
int32_t _Corvex_GetRecentBufInd(const int32_t* toolset, const int32_t* machine);
int32_t _Corvex_SetMaintenance(const int32_t* toolset, const int32_t* machine, const int32_t* time);
int32_t _Corvex_PrintProductStat(const int32_t* product);
int32_t _Corvex_SetStop(const int32_t* mode, const int32_t* lot_process_or_toolset,
                        const int32_t* step_or_size);
// -1 = failure.
int32_t _Corvex_LoadRunSheet(const int32_t* process);
// The new lot's number; below 1 = failure.
int32_t _Corvex_LoadLot(const int32_t* process, const int32_t* product, const int32_t* attribute,
                        const int32_t* wafers, const int32_t* priority, const int32_t* step,
                        const int32_t* start_time, const int32_t* status_file,
                        const int32_t* flow_factor_x10, const uint8_t* save);
int32_t _Corvex_GetOutWafCount(void);
int32_t _Corvex_GetLastUse(const int32_t* toolset);
int32_t _Corvex_GetOutLotCount(void);

#ifdef __cplusplus
}
#endif

// The entry points by name, for binding tables: X(name) once per entry point.
#define CORVEX_ENTRY_POINTS(X)                                                                     \
    X(_Corvex_Init)                                                                                \
    X(_Corvex_Sim)                                                                                 \
    X(_Corvex_GetToolsetCount)                                                                     \
    X(_Corvex_GetWip)                                                                              \
    X(_Corvex_GetBufferSize)                                                                       \
    X(_Corvex_GetOutput)                                                                           \
    X(_Corvex_GetFinalOutput)                                                                      \
    X(_Corvex_PrintLotStat)                                                                        \
    X(_Corvex_PrintFabStat)                                                                        \
    X(_Corvex_UndoInit)                                                                            \
    X(_Corvex_ChangeWip)                                                                           \
    X(_Corvex_MachineCount)                                                                        \
    X(_Corvex_FindLot)                                                                             \
    X(_Corvex_ChangePrio)                                                                          \
    X(_Corvex_StoreLot)                                                                            \
    X(_Corvex_RetrieveLot)                                                                         \
    X(_Corvex_GetRecentBufAve)                                                                     \
    X(_Corvex_GetRecentBufInd)                                                                     \
    X(_Corvex_SetMaintenance)                                                                      \
    X(_Corvex_PrintProductStat)                                                                    \
    X(_Corvex_SetStop)                                                                             \
    X(_Corvex_LoadRunSheet)                                                                        \
    X(_Corvex_LoadLot)                                                                             \
    X(_Corvex_GetOutWafCount)                                                                      \
    X(_Corvex_GetLastUse)                                                                          \
    X(_Corvex_GetOutLotCount)
