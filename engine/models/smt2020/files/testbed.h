// The SMT2020 testbed as plain data: what its files say, in the engine's units, with every
// name reference resolved to an index. Nothing here simulates; engine/README.md ("The SMT2020
// testbed") says how each column is read.
//
// Times are ticks (kernel/sim_time.h). Steps are numbered from 0, as everywhere in the engine; the
// files number them from 1.
#pragma once

#include "kernel/sim_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::smt2020 {

// A duration as the files give it. `spread` is the second parameter of a uniform
// distribution as written (PTIME2, MTTR2, DTIME2); whether it is a half-width or the whole
// width is the simulation's choice, the mean is the same either way.
struct TimeSpec {
    enum class Kind : uint8_t { Constant, Uniform, Exponential };
    Kind kind = Kind::Constant;
    Ticks mean = 0;
    Ticks spread = 0;
};

// A tool family ("STNFAM"): identical tools sharing one queue. The engine's toolset.
struct ToolGroup {
    enum class Rule : uint8_t { HotLotFirst, LeastSetupFirst };            // RULE
    enum class Rank : uint8_t { HotLots, SameSetup, CriticalRatio, Fifo }; // FWLRANK

    std::string name;
    std::string area;     // STNGRP, e.g. "Dry_Etch"
    std::string location; // STNFAMLOC: "Fab", or "Delay" for the waiting pseudo-tools
    int32_t tools = 0;
    Rule rule = Rule::HotLotFirst;
    std::vector<Rank> ranking;     // tie-breakers in order
    bool wake_least_setup = false; // WAKERESRANK: a lot picks the free tool of least setup
    bool batch_same_step = false;  // BATCHCRITF: a batch holds lots of one route step only
    bool cascading = false;        // STNCAP 2: takes the next lot before the current one ends
    Ticks load = 0;
    Ticks unload = 0;
    int32_t setup_group = -1; // index into Testbed::setup_groups, -1: none
    // A machine-set file's dispatch type 1 or 2: with -d the dispatch plug-in orders the
    // group's queue in that type; 0: its own rule, whatever -d says.
    int32_t plugin_dispatch_type = 0;
};

struct Step {
    enum class Per : uint8_t { Piece, Lot, Batch }; // PTPER

    std::string name; // DESC
    int32_t tool_group = 0;
    TimeSpec process;
    Per per = Per::Lot;
    int32_t batch_min_wafers = 0; // per batch only
    int32_t batch_max_wafers = 0;
    std::string setup; // SETUP state the step needs; empty: none
    bool has_setup_time = false;
    Ticks setup_time = 0;         // STIME: the step's own time, before the setup matrix
    Ticks piece_interval = 0;     // cascading, per piece: the next wafer follows after this
    Ticks batch_interval = 0;     // cascading, per lot: the next lot may start after this
    int32_t dedicated_step = -1;  // SVESTN/FORSTEP: that later step runs on the same tool
    int32_t rework_step = -1;     // RWKSTEP: rework goes back to that earlier step
    double rework_percent = 0;    // REWORK: chance in percent that a lot is reworked here
    double step_percent = 100;    // StepPercent: chance in percent that a lot does this step
    int32_t time_limit_step = -1; // STEP_CQT: that later step must start within time_limit
    Ticks time_limit = 0;         // CQT
};

struct Route {
    std::string name; // ROUTE, e.g. "r_1"
    std::string file; // e.g. "route_1.txt"
    std::vector<Step> steps;
};

struct Part {
    std::string name;    // PART, e.g. "part_1"; orders and WIP refer to it
    std::string product; // PARTFAM, e.g. "product_1"
    std::string group;   // PARTGRP
    int32_t route = 0;
};

// Releases: `repeats` times, every `interval`, `lots_per_release` lots from `start` on.
struct Order {
    std::string lot_name; // LOT, the name stem of its lots
    std::string order_name;
    int32_t part = 0;
    int32_t priority = 0; // 10 regular, 20 hot, 30 super hot
    int32_t wafers = 0;
    Ticks start = 0; // from time 0 of the run
    Ticks interval = 0;
    int32_t repeats = 0;
    int32_t lots_per_release = 0;
    Ticks due = 0; // of the first release; each later release keeps the same allowance
    bool hot = false;
};

// A lot in the fab at time 0, waiting for `step`.
struct WipLot {
    std::string name;
    std::string order_name;
    int32_t part = 0;
    int32_t priority = 0;
    int32_t wafers = 0;
    int32_t step = 0;
    Ticks start = 0;
    Ticks due = 0;
    bool hot = false;
};

// setup.txt: changing a tool from `from` (empty: any other setup) to `to` takes `time`.
struct SetupChange {
    std::string from;
    std::string to;
    Ticks time = 0;
};

// setupgrp.txt: after a change to a setup, at least `minimum_run` lots run in it.
struct SetupGroup {
    std::string name;
    struct MinimumRun {
        std::string setup;
        int32_t lots = 0;
    };
    std::vector<MinimumRun> minimum_runs;
};

// downcal.txt: breakdowns. Time to failure is calendar time counted from the end of the
// last repair.
struct DownCalendar {
    std::string name;
    TimeSpec time_to_failure;
    TimeSpec time_to_repair;
};

// pmcal.txt: preventive maintenance every `interval` of calendar time, or after every
// `interval_wafers` wafers processed on the tool.
struct PmCalendar {
    std::string name;
    bool by_wafers = false;
    Ticks interval = 0;
    int64_t interval_wafers = 0;
    TimeSpec duration;
};

// attach.txt: a calendar applied to every tool of one tool group or of one area, with the
// first occurrence (a time, or a wafer count for wafer-count calendars).
struct Attachment {
    enum class Calendar : uint8_t { Down, Pm };
    Calendar calendar = Calendar::Down;
    int32_t calendar_index = 0;       // into down_calendars or pm_calendars
    std::vector<int32_t> tool_groups; // every group it applies to
    std::string resource;             // RESNAME as written: the group or the area
    TimeSpec first_time;
    int64_t first_wafers = 0;
};

// fromto.txt: moving a lot between two locations.
struct Transport {
    std::string from;
    std::string to;
    TimeSpec time;
};

struct Testbed {
    std::string name;         // the data set's folder name
    int64_t epoch_minute = 0; // time 0: the earliest order or WIP start, minutes since 2000
    std::vector<ToolGroup> tool_groups;
    std::vector<Route> routes;
    std::vector<Part> parts;
    std::vector<Order> orders;
    std::vector<WipLot> wip;
    std::vector<SetupChange> setup_changes;
    std::vector<SetupGroup> setup_groups;
    std::vector<DownCalendar> down_calendars;
    std::vector<PmCalendar> pm_calendars;
    std::vector<Attachment> attachments;
    std::vector<Transport> transports;
};

} // namespace corvex::smt2020
