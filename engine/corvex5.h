// The 26 entry points of a simulation engine, as the front end calls them.
//
// Every argument is the address of a caller-owned value: a 32-bit signed integer, a one-byte
// flag, or a NUL-terminated 8-bit text in a fixed buffer (256 bytes for the command line and
// the folders, 101 bytes for the command text of _Corvex_Sim). The engine only reads through
// these addresses and keeps none of them after the call returns. Every result is a 32-bit
// signed integer, given for each entry point below. Any entry point called before a successful
// _Corvex_Init (or after _Corvex_UndoInit) changes nothing and gives the result noted as "no
// model".
//
// All calls come from one thread, one at a time. While a call runs, the engine sends the
// messages below to the window handle it was given by _Corvex_Init (see platform/wmsg.h);
// a message's text stays valid until SendMessageA returns. A window handler called back during
// any call may query and change the model, but _Corvex_Init, _Corvex_UndoInit and _Corvex_Sim
// are refused with a status text until the outer call returns. During _Corvex_Sim and
// _Corvex_ChangeWip the yield message comes at least every 50 ms, except inside one slow
// plug-in call.
#pragma once

#include <stdint.h>

#define CORVEX_MSG_STATUS 0x0BD0u     // lparam: const char* status text
#define CORVEX_MSG_LOTS_READY 0x0BD1u // lparam: const char* lot text
#define CORVEX_MSG_YIELD 0x0BD2u      // let the front end process pending input

#define CORVEX_COMMAND_LINE_BUFFER 256
#define CORVEX_COMMAND_TEXT_BUFFER 101

// The most machines a toolset may have (_Corvex_MachineCount, machine-set and limits files).
#define CORVEX_MAX_MACHINES 999

#ifdef __cplusplus
extern "C" {
#endif

// Reads the command line and the model files of input_dir and builds the fab at time 0; reports
// go to output_dir; remote 1 = open no window (this engine never does). 0 = ready; 1 = refused
// (unreadable command line or model file, texts that do not end within their buffers, an
// output folder that does not exist, is not a folder or cannot be written, or called from
// inside another call), after a status message saying why. A model already there is released
// first. With -smt NAME the model is the SMT2020 data set in folder NAME; there
// -reading NAME=on|off[,NAME=on|off...] chooses how its files are read, each NAME one of
// breakdowns_interrupt (default off: a breakdown waits for the running job), uniform_whole_width
// (on: a uniform distribution's second parameter is its whole width), time_limit_from_step_end
// (off: a time limit counts from the start of its first step) and transport (on: lots move by
// fromto.txt). An unknown NAME, a value other than on or off, or -reading without -smt is
// refused. NAME.out's heading names the settings the run used. With -d the plug-in orders the
// queues of the toolsets of dispatch type 1 or 2, on a data set the tool groups that -in_mset
// gives those types (what it sees there: tesmarin.h); the others follow their own rules.
int32_t _Corvex_Init(const uint32_t* window, const char* command_line, const char* input_dir,
                     const char* output_dir, const int32_t* remote);
// Enters the lot of a new-lot command text (if any; an empty text enters none), then advances
// by up to *minutes, not past the total time nor a stop point. The minutes advanced (0 at the
// end of the total time); -1 with a status text when there is no model, when called from
// inside another call, when the command text does not end within 101 bytes or cannot
// be read. A readable lot the model cannot hold is refused with a status text and the call
// still advances. On a data set, the events due at the minute reached come after the commands
// given before the next call; the demo fab handles them within this call.
int32_t _Corvex_Sim(const int32_t* minutes, const char* command);
// The number of toolsets T of the model; 0 with no model.
int32_t _Corvex_GetToolsetCount(void);
// The lots in the fab (released, not finished or scrapped); 0 with no model.
int32_t _Corvex_GetWip(void);
// The lots waiting in the three queues of toolset 0..T-1; 0 for any other toolset or no model.
int32_t _Corvex_GetBufferSize(const int32_t* toolset);
// The number n of lots finished so far (0 with no model); an index 0..n-1 also sends one
// lots-ready message describing that lot, any other index sends none.
int32_t _Corvex_GetOutput(const int32_t* index);
// Writes the final output NAME.out. 0 = written, announced by a status text; -1 = no model or
// the file could not be written ("Could not write PATH: reason"; an earlier file stays whole).
int32_t _Corvex_GetFinalOutput(void);
// Writes the lot-status file corvex_N.lstat (N counts up per model). 0 / -1 as for
// _Corvex_GetFinalOutput.
int32_t _Corvex_PrintLotStat(void);
// Writes the fab report NAME.fab. 0 / -1 as for _Corvex_GetFinalOutput.
int32_t _Corvex_PrintFabStat(void);
// Releases the model and the plug-in; a later _Corvex_Init starts afresh. Always 0; called from
// inside another call it releases nothing, with a status text.
int32_t _Corvex_UndoInit(void);
// Sets the WIP limit for releases from the lot-start file (0 holds every release back).
// Always 0.
int32_t _Corvex_ChangeWip(const int32_t* wip);
// Sets toolset 0..T-1 to 1..999 machines; busy machines leave when they finish. 0 = set; -2 =
// toolset or count not available, or no model.
int32_t _Corvex_MachineCount(const int32_t* toolset, const int32_t* count);
// The toolset where the lot waits or is processed (on an SMT2020 data set also the one it is
// moving to); 9990 stored, 9997 scrapped, 9998 ready, 9999 unknown lot or no model.
int32_t _Corvex_FindLot(const int32_t* lot);
// Gives a lot a new priority; it moves to the queue of its new slot. Always 0; an unknown lot
// or the priority -2147483648 is refused with a status text.
int32_t _Corvex_ChangePrio(const int32_t* lot, const int32_t* priority);
// Takes a waiting lot out of its queue into the central store. Always 0; a lot that is not
// waiting is refused with a status text.
int32_t _Corvex_StoreLot(const int32_t* lot);
// Puts a stored lot back at the end of its queue. Always 0; a lot not stored is refused with a
// status text.
int32_t _Corvex_RetrieveLot(const int32_t* lot);
// Percent of toolset 0..T-1's machine time not available for more work (processing, or down
// for a repair or maintenance) during the last _Corvex_Sim call; 0 for any other toolset or no
// model.
int32_t _Corvex_GetRecentBufAve(const int32_t* toolset);
// The same for one machine of the toolset; 0 for a toolset or machine outside the model.
int32_t _Corvex_GetRecentBufInd(const int32_t* toolset, const int32_t* machine);
// Takes the machine down for *time minutes once it is free. Always 0; a toolset, machine or
// time outside the model is refused with a status text.
int32_t _Corvex_SetMaintenance(const int32_t* toolset, const int32_t* machine, const int32_t* time);
// Writes NAME_prodP.txt, the lots of product P. 0 / -1 as for _Corvex_GetFinalOutput; a
// product below 0 is refused with -1 and a status text.
int32_t _Corvex_PrintProductStat(const int32_t* product);
// One stop point, replacing the previous one: mode 1 lot a reaches step b; 2 any lot of
// process a reaches step b; 3 the buffer of toolset a reaches b lots; 0 clears. The
// _Corvex_Sim that meets it returns then, and the point is cleared. Always 0; another mode is
// refused with a status text. On a data set a toolset is a tool group and a process the N of
// its route_N.txt.
int32_t _Corvex_SetStop(const int32_t* mode, const int32_t* lot_process_or_toolset,
                        const int32_t* step_or_size);
// Reads the run sheet P.rs of the input folder again, for lots to come and lots in the fab.
// 0 = loaded; -1 = no model, or the file is missing or unreadable (status text says why).
int32_t _Corvex_LoadRunSheet(const int32_t* process);
// Enters a lot at the given step with the given start time (minutes, not after now) and flow
// factor in tenths; save 1 lists it in the final output. The new lot's number (1 or more);
// 0 = refused (no model, no run sheet for the process, or a value out of range; status text
// says why): product below 0, wafers outside 1..1000, priority -2147483648, flow factor outside
// 0..10000000 tenths, a start after the current minute or more than 2147483647 minutes before
// the end of the run, a step outside the route, or the 1000000th lot of the run. These ranges
// hold for both models; an SMT2020 data set (-smt) also refuses a priority other than 10, 20
// or 30 and a product other than the one its route_P.txt makes. status_file is not read.
int32_t _Corvex_LoadLot(const int32_t* process, const int32_t* product, const int32_t* attribute,
                        const int32_t* wafers, const int32_t* priority, const int32_t* step,
                        const int32_t* start_time, const int32_t* status_file,
                        const int32_t* flow_factor_x10, const uint8_t* save);
// Wafers finished after the warm-up time; 0 with no model.
int32_t _Corvex_GetOutWafCount(void);
// Percent of toolset 0..T-1's machine time not available for more work (processing, or down
// for a repair or maintenance) since the warm-up time; 0 before it, for any other toolset, or
// with no model.
int32_t _Corvex_GetLastUse(const int32_t* toolset);
// Lots finished after the warm-up time; 0 with no model.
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
