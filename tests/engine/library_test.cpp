// libCorvex5.so as the front end uses it: loaded by path, 26 entry points, window messages,
// unloaded and loaded again with fresh state.
#include "brindale_version.h"
#include "fab_files.h"
#include "loaded_engine.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using corvex_test::binFolder;
using corvex_test::Engine;
using corvex_test::enginePath;

// The base command line; tests append their flags to it after a space.
const std::string kDefault = "-in_strt lot_sequence.strt -out fabdll";

// Comparing whole sets catches both a missing entry point and an extra exported symbol.
TEST(EngineLibrary, ExportsExactlyTheEntryPoints) {
    std::set<std::string> expected;
#define CORVEX_NAME(name) expected.insert(#name);
    // The list macro applies CORVEX_NAME to each entry point, so the expected names come from the
    // list itself and need no second copy here. The count check then notices a change of the list.
    CORVEX_ENTRY_POINTS(CORVEX_NAME)
#undef CORVEX_NAME
    EXPECT_EQ(expected.size(), 26u);
    const std::vector<std::string> symbols = test_support::definedDynamicSymbols(enginePath());
    EXPECT_EQ(std::set<std::string>(symbols.begin(), symbols.end()), expected);
}

TEST(EngineLibrary, DefaultRunReportsProgressLotsAndFiles) {
    corvex_test::TempFolder out;
    Engine e;
    ASSERT_EQ(e.init(kDefault, binFolder() + "IN", out.path()), 0);
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 16);
    int32_t total = 0;
    // Four calls of 50000 minutes use up the whole run of 200000, which is why the next call can
    // only return 0.
    for (int i = 0; i < 4; ++i)
        total += e.sim(50000);
    EXPECT_EQ(total, 200000);
    EXPECT_EQ(e.sim(50000), 0);

    std::vector<std::string> progress;
    // Progress texts are told from other status texts by their '=' sign. One is expected per
    // percent of the run, hence 100 of them, with the percentage padded to three places.
    for (const auto& s : e.messages.status)
        if (s.find('=') != std::string::npos)
            progress.push_back(s);
    ASSERT_EQ(progress.size(), 100u);
    EXPECT_EQ(progress[0].substr(0, 14), "Status =   1% ");
    EXPECT_EQ(progress[99].substr(0, 19), "Status = 100% wip =");
    EXPECT_EQ(progress[99].back(), ';');
    EXPECT_TRUE(e.messages.statusContains("End of the simulation time at minute 200000"));

    // One lots-ready text per finished lot while simulating, and again one per index.
    const std::size_t during_run = e.messages.ready.size();
    // The entry points take their numbers by pointer, so each argument needs a named variable. The
    // count of messages is saved first because every GetOutput call below adds another one.
    const int32_t zero = 0, one = 1;
    EXPECT_EQ(static_cast<std::size_t>(e._Corvex_GetOutput(&zero)), during_run);
    EXPECT_EQ(e.messages.ready.back(), e.messages.ready[0]);
    e._Corvex_GetOutput(&one);
    EXPECT_EQ(e.messages.ready.back(), e.messages.ready[1]);
    EXPECT_EQ(e.messages.ready[0].substr(0, 4), "Lot ");

    EXPECT_EQ(e._Corvex_GetFinalOutput(), 0);
    EXPECT_EQ(e._Corvex_PrintLotStat(), 0);
    EXPECT_EQ(e._Corvex_PrintFabStat(), 0);
    // The product number becomes part of the report's name, fabdll_prod2.txt. The lot-status file
    // is the exception among the four: its name does not follow the -out value.
    const int32_t product = 2;
    EXPECT_EQ(e._Corvex_PrintProductStat(&product), 0);
    for (const char* name : {"fabdll.out", "corvex_0.lstat", "fabdll.fab", "fabdll_prod2.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(out.file(name))) << name;
        EXPECT_TRUE(e.messages.statusContains(out.file(name))) << name;
    }
    EXPECT_GT(e._Corvex_GetOutWafCount(), 0);
    const int32_t stepper = 4;
    EXPECT_GT(e._Corvex_GetLastUse(&stepper), 50);
}

// The version and revision macros are joined to the text as adjacent string literals, so both must
// expand to literals.
TEST(EngineLibrary, VersionFlagNamesTheVersionAndTheRevision) {
    corvex_test::TempFolder out;
    Engine e;
    ASSERT_EQ(e.init(std::string(kDefault) + " -version", binFolder() + "IN", out.path()), 0);
    EXPECT_TRUE(
        e.messages.statusContains("Corvex5 " BRINDALE_VERSION ", revision " BRINDALE_REVISION));
    EXPECT_FALSE(e.messages.statusContains("Unknown flag"));
}

// The first progress message is handled slowly, and yields_before_slow_handler holds the yield
// count from before that. The check for 0 or more comes first so that the comparison is made
// against a recorded count; more yields must follow within the same simulation call.
TEST(EngineLibrary, YieldsOnceFiftyMillisecondsHavePassed) {
    Engine e;
    e.messages.slow_first_progress = true;
    ASSERT_EQ(e.init(kDefault, binFolder() + "IN", ""), 0);
    e.sim(200000);
    ASSERT_GE(e.messages.yields_before_slow_handler, 0);
    EXPECT_GT(e.messages.yields, e.messages.yields_before_slow_handler);
}

// The handler runs inside sim, on the same model the outer call is using. Freeing or replacing
// that model there would leave the outer call working on a destroyed object, so all three nested
// calls have to be turned away and the outer call still has to simulate its full 200000 minutes.
TEST(EngineLibrary, AHandlerCannotPullTheModelFromUnderARunningCall) {
    Engine e;
    ASSERT_EQ(e.init(kDefault, binFolder() + "IN", ""), 0);
    int32_t nested_sim = 0, nested_init = 0;
    e.messages.on_first_progress = [&] {
        e._Corvex_UndoInit();
        nested_sim = e.sim(100);
        nested_init = e.init(kDefault, binFolder() + "IN", "");
    };
    EXPECT_EQ(e.sim(200000), 200000);
    // The refusals use each entry point's own failure value: -1 from a simulation, 1 from an Init.
    EXPECT_EQ(nested_sim, -1);
    EXPECT_EQ(nested_init, 1);
    EXPECT_TRUE(e.messages.statusContains("refused: a simulation call is still running"));
    EXPECT_GT(e._Corvex_GetWip(), 0);
    // The refusal lasts only as long as the running call: the same UndoInit now takes effect and
    // the toolset count drops to 0.
    e._Corvex_UndoInit();
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 0);
}

// A handler that calls back into the engine from a message of a call other than a simulation.
struct NestedCall {
    // Serves as the printed parameter and, with its punctuation replaced, as the test's name, so
    // it must be unique in the table.
    const char* what;
    uint32_t message; // the first message of this number whose text holds `text` triggers it
    const char* text;
    // Given the engine and its output folder.
    std::function<int32_t(Engine&, const std::string&)> outer;
    // Called from within the handler while `outer` is still on the stack.
    std::function<int32_t(Engine&, const std::string&)> nested;
    int32_t refused; // what the nested call returns when refused
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// struct's raw bytes.
void PrintTo(const NestedCall& call, std::ostream* out) {
    *out << call.what;
}

class NestedCallRefused : public testing::TestWithParam<NestedCall> {};

// Runs the outer call with a handler that makes the nested call on the first matching message,
// then checks the refusal and that the model still works.
TEST_P(NestedCallRefused, AndTheRunningCallKeepsItsModel) {
    const NestedCall& c = GetParam();
    corvex_test::TempFolder out;
    const std::string in = binFolder() + "IN";
    Engine e;
    ASSERT_EQ(e.init(kDefault + " -d -p1", in, out.path()), 0);
    // Simulating first gives the model finished lots, without which GetOutput for index 0 would
    // have no lots-ready message to trigger on. Together with the second call below it stays well
    // within the run of 200000 minutes.
    ASSERT_EQ(e.sim(20000), 20000);
    bool called = false;
    int32_t nested = 0;
    e.messages.on_message = [&](uint32_t msg, const std::string& text) {
        if (!called && msg == c.message && text.find(c.text) != std::string::npos) {
            // Set before the nested call, because a refusal sends a status message of its own,
            // which comes back into this handler and could otherwise start another nested call.
            called = true;
            nested = c.nested(e, out.path());
        }
    };
    // The outer result is not compared, as it differs from case to case; ChangePrio, for one, is
    // called with a lot it has to refuse.
    c.outer(e, out.path());
    e.messages.on_message = nullptr;
    // Needed before the comparison: nested starts at 0, which is also the refused value of
    // UndoInit, so those cases would pass even if the trigger text never appeared.
    ASSERT_TRUE(called);
    EXPECT_EQ(nested, c.refused);
    EXPECT_TRUE(e.messages.statusContains(" refused: ")) << e.messages.status.back();
    // The model is whole: it reports, simulates and sorts its queues with the plug-in.
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 16);
    EXPECT_EQ(e.sim(20000), 20000);
    EXPECT_GT(e._Corvex_GetWip(), 0);
    EXPECT_EQ(e._Corvex_PrintLotStat(), 0);
}

// Adds the flags that load the plug-in. It must stay below kDefault, since globals of one source
// file are initialised in the order they are defined.
const std::string kPlugin = kDefault + " -d -p1";

// Each entry pairs a message sent by one call with a second call made from it. The last value is
// what that second call returns when refused: 0 for UndoInit, 1 for Init, -1 for Sim. The trigger
// text must be one the outer call really sends, or the test stops at its check that the handler
// ran.
INSTANTIATE_TEST_SUITE_P(
    Handlers, NestedCallRefused,
    testing::Values(
        NestedCall{
            "UndoInit from the written status of PrintLotStat", CORVEX_MSG_STATUS,
            "Written:", [](Engine& e, const std::string&) { return e._Corvex_PrintLotStat(); },
            [](Engine& e, const std::string&) { return e._Corvex_UndoInit(); }, 0},
        NestedCall{"UndoInit from a lots-ready message of GetOutput", CORVEX_MSG_LOTS_READY, "Lot",
                   [](Engine& e, const std::string&) {
                       const int32_t zero = 0;
                       return e._Corvex_GetOutput(&zero);
                   },
                   [](Engine& e, const std::string&) { return e._Corvex_UndoInit(); }, 0},
        NestedCall{"Init from the ready status of Init", CORVEX_MSG_STATUS, "Corvex5 ready",
                   [](Engine& e, const std::string& out) {
                       return e.init(kPlugin, binFolder() + "IN", out);
                   },
                   [](Engine& e, const std::string& out) {
                       return e.init(kPlugin, binFolder() + "IN", out);
                   },
                   1},
        NestedCall{"UndoInit from the ready status of Init", CORVEX_MSG_STATUS, "Corvex5 ready",
                   [](Engine& e, const std::string& out) {
                       return e.init(kPlugin, binFolder() + "IN", out);
                   },
                   [](Engine& e, const std::string&) { return e._Corvex_UndoInit(); }, 0},
        NestedCall{"Sim from the written status of PrintFabStat", CORVEX_MSG_STATUS, "Written:",
                   [](Engine& e, const std::string&) { return e._Corvex_PrintFabStat(); },
                   [](Engine& e, const std::string&) { return e.sim(100); }, -1},
        NestedCall{"Init from a refusal of ChangePrio", CORVEX_MSG_STATUS, "Priority not changed",
                   [](Engine& e, const std::string&) {
                       // No lot has this number, so ChangePrio sends the "not changed" status that
                       // the nested Init is waiting for.
                       const int32_t lot = 999999, priority = 1;
                       return e._Corvex_ChangePrio(&lot, &priority);
                   },
                   [](Engine& e, const std::string& out) {
                       return e.init(kPlugin, binFolder() + "IN", out);
                   },
                   1}),
    [](const testing::TestParamInfo<NestedCall>& test) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "lots-ready message" becomes "lots_ready_message". The cast matters because isalnum is
        // undefined for negative char values.
        std::string name = test.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// One engine goes through failing and succeeding Init calls in turn, so a failure must leave it
// able to start again.
TEST(EngineLibrary, BadModelFileFailsPlainlyAndAFixedOneInitialises) {
    corvex_test::TempFolder in, out;
    // A private copy of the model folder, as the test breaks and deletes files that other tests
    // read.
    std::filesystem::copy(binFolder() + "IN", in.path(), std::filesystem::copy_options::recursive);
    const std::string good = in.read("mach_dat.mset");
    std::string bad = good;
    // The 9 is the length of the searched text: seven letters, a tab and a digit. If the stepper
    // row no longer starts this way, find returns npos and replace throws instead of leaving a
    // good file in place.
    bad.replace(bad.find("stepper\t6"), 9, "stepper\tsix");
    in.write("mach_dat.mset", bad);

    Engine e;
    EXPECT_EQ(e.init(kDefault, in.path(), out.path()), 1);
    EXPECT_TRUE(e.messages.statusContains(
        "Initialisation failed: mach_dat.mset line 8 field 2 (machine count): 'six'"));
    // A failed Init leaves no half-built model: there are no toolsets, and a simulation call
    // returns -1.
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 0);
    EXPECT_EQ(e.sim(100), -1);

    in.write("mach_dat.mset", good);
    EXPECT_EQ(e.init(kDefault, in.path(), out.path()), 0);
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 16);

    // The command line is unchanged and names no run sheet, so this shows that Init itself looks
    // for the sheets the model needs.
    std::filesystem::remove(in.file("513.rs"));
    EXPECT_EQ(e.init(kDefault, in.path(), out.path()), 1);
    EXPECT_TRUE(e.messages.statusContains("513.rs: no such file"));
    EXPECT_EQ(e.init("-in_strt missing.strt", in.path(), out.path()), 1);

    // A command line that fills its buffer without a terminating NUL is never read past it.
    char unterminated[CORVEX_COMMAND_LINE_BUFFER];
    // Fills every byte, the last included, so no NUL is found inside the buffer. The entry point
    // is called directly below to hand over exactly this array.
    std::memset(unterminated, 'x', sizeof unterminated);
    const int32_t remote = 0;
    EXPECT_EQ(e._Corvex_Init(&e.window, unterminated, "", "", &remote), 1);
    EXPECT_TRUE(e.messages.statusContains("at most 255 characters"));
}

TEST(EngineLibrary, AnOutputFolderThatCannotTakeReportsIsRefusedAtInit) {
    corvex_test::TempFolder out;
    out.write("a_file", "");
    const std::string in = binFolder() + "IN";
    Engine e;
    // The first path names nothing and the second an ordinary file. The message must name the
    // folder and its own reason, and it must be the last status sent.
    for (const auto& [folder, reason] : {std::pair{out.file("missing"), "does not exist"},
                                         std::pair{out.file("a_file"), "is not a folder"}}) {
        EXPECT_EQ(e.init(kDefault, in, folder), 1) << folder;
        EXPECT_EQ(e.messages.status.back(),
                  "Initialisation failed: the output folder " + folder + " " + reason);
        EXPECT_EQ(e._Corvex_GetToolsetCount(), 0);
    }
    // The same engine accepts a usable folder afterwards, so the refusals left nothing behind that
    // blocks it.
    ASSERT_EQ(e.init(kDefault, in, out.path()), 0);
    EXPECT_EQ(e._Corvex_PrintFabStat(), 0);
}

TEST(EngineLibrary, CommandTextEntersALotOrFailsWithoutChange) {
    corvex_test::TempFolder out;
    Engine e;
    // Without -in_strt no lots are released from a file, so the fab starts empty: a WIP of 1 means
    // the command's lot, and the lot numbers below start at 1.
    ASSERT_EQ(e.init("-out x", binFolder() + "IN", out.path()), 0);
    const int32_t process = 512;
    // The sheet for process 512 has to be loaded before a lot can follow it; process 999 below,
    // never loaded, is refused with 0.
    EXPECT_EQ(e._Corvex_LoadRunSheet(&process), 0);
    EXPECT_EQ(e.sim(10, "1 512 1 25 1000 0 0 0.0"), 10);
    EXPECT_EQ(e._Corvex_GetWip(), 1);
    // Malformed text fails the whole call, and no time passes. The two good calls of 10 minutes
    // therefore bring the clock to minute 20, the value the start time in the status file is
    // measured from.
    EXPECT_EQ(e.sim(10, "1 512 1 25 1000 0"), -1);
    EXPECT_EQ(e.sim(10, "a lot please"), -1);
    EXPECT_EQ(e._Corvex_GetWip(), 1);
    EXPECT_EQ(e.sim(10, ""), 10);

    const int32_t lot = 1, nowhere = 77;
    EXPECT_EQ(e._Corvex_FindLot(&lot), 0);
    EXPECT_EQ(e._Corvex_FindLot(&nowhere), 9999);
    const int32_t toolset = 0, too_many = 0;
    EXPECT_EQ(e._Corvex_MachineCount(&toolset, &too_many), -2);

    // The start is a minute of the run's clock, negative for a lot begun before the run, and the
    // flow factor is in tenths: 25 is written as 2.5.
    const int32_t product = 7, attribute = 3, wafers = 20, priority = 2, step = 5, start = -50,
                  file = 0, flow = 25;
    const uint8_t save = 1;
    // Returns the new lot's number, 2 after the command's lot 1. A refusal returns 0, which is no
    // lot's number.
    EXPECT_EQ(e._Corvex_LoadLot(&process, &product, &attribute, &wafers, &priority, &step, &start,
                                &file, &flow, &save),
              2);
    // Every value where the lot-status file puts it; its start is 70 minutes before minute 20.
    ASSERT_EQ(e._Corvex_PrintLotStat(), 0);
    const std::string status = out.read("corvex_0.lstat");
    // The leading line break ties the match to the start of a row, so a 2 in some other column is
    // not taken for the lot number; line + 1 then skips that break.
    const std::size_t line = status.find("\n2\t");
    ASSERT_NE(line, std::string::npos) << status;
    // In order: lot, start relative to now (-50 - 20 = -70), priority, process, product, wafers,
    // attribute, step. Most values differ from one another so that swapped columns show up.
    const std::string fields = "2\t-70\t2\t512\t7\t20\t3\t5\t";
    EXPECT_EQ(status.substr(line + 1, fields.size()), fields);
    EXPECT_NE(status.find("\t2.5\t\n", line), std::string::npos);
    const int32_t unknown = 999;
    EXPECT_EQ(e._Corvex_LoadLot(&unknown, &product, &attribute, &wafers, &priority, &step, &start,
                                &file, &flow, &save),
              0);
}

TEST(EngineLibrary, LotValuesOutsideTheirRangeAreRefusedWithAStatusText) {
    corvex_test::TempFolder out;
    Engine e;
    // The run length sets the earliest start allowed: 1000 - 2147483647 = -2147482647.
    ASSERT_EQ(e.init("-out x -t 1000", binFolder() + "IN", out.path()), 0);
    const int32_t process = 512, product = 7, attribute = 0, wafers = 25, step = 0, file = 0,
                  flow = 10;
    const uint8_t save = 0;
    ASSERT_EQ(e._Corvex_LoadRunSheet(&process), 0);
    // Only the start and the priority vary; the other values are valid, so a refusal can come from
    // those two alone.
    auto load = [&](int32_t start, int32_t priority) {
        return e._Corvex_LoadLot(&process, &product, &attribute, &wafers, &priority, &step, &start,
                                 &file, &flow, &save);
    };
    EXPECT_EQ(load(INT32_MIN, 0), 0);
    EXPECT_EQ(e.messages.status.back(),
              "Lot not entered: the start time lies before minute -2147482647; the lot's age at "
              "the end of the run would not fit a lot-status file");
    EXPECT_EQ(load(0, INT32_MIN), 0);
    EXPECT_EQ(e.messages.status.back(),
              "Lot not entered: the priority must be -2147483647 or more");
    // Unlike malformed text, a well-formed command with a value out of range does not fail the
    // call: the lot is refused with a status text and the 10 minutes are simulated.
    EXPECT_EQ(e.sim(10, "1 512 7 25 1000 -2147483648 0 1.0"), 10);
    // Last but one, because another status text follows the refusal within the same call.
    EXPECT_EQ(e.messages.status[e.messages.status.size() - 2],
              "Lot not entered: the priority must be -2147483647 or more");
    EXPECT_EQ(e._Corvex_GetWip(), 0);

    // Both values sit exactly on their limits and are accepted, so the limits themselves belong to
    // the allowed range.
    const int32_t lot = load(-2147482647, -2147483647);
    ASSERT_EQ(lot, 1);
    const int32_t lowest = INT32_MIN;
    e._Corvex_ChangePrio(&lot, &lowest);
    EXPECT_EQ(e.messages.status.back(),
              "Priority not changed: the priority must be -2147483647 or more");
    // At the end of the run the oldest lot's start still fits the file's 32-bit field.
    ASSERT_EQ(e.sim(1000), 990);
    ASSERT_EQ(e._Corvex_PrintLotStat(), 0);
    // At minute 1000 the start is written as -2147482647 - 1000 = -2147483647, one above the
    // lowest 32-bit value. The same number after it is the priority, which also shows that the
    // refused change left it alone.
    EXPECT_NE(out.read("corvex_0.lstat").find("\n1\t-2147483647\t-2147483647\t512\t7\t"),
              std::string::npos)
        << out.read("corvex_0.lstat");
}

// Loads the library, runs it, unloads it and repeats the run, comparing the two results.
TEST(EngineLibrary, UnloadsAndReloadsWithFreshState) {
    const std::string plugin = binFolder() + "libTesmarin.so";
    int32_t first_wip = 0;
    {
        Engine e;
        ASSERT_EQ(e.init(kDefault + " -d -p1", binFolder() + "IN", ""), 0);
        EXPECT_TRUE(test_support::isLoaded(plugin));
        e.sim(30000);
        first_wip = e._Corvex_GetWip();
        EXPECT_GT(first_wip, 0);
        // The order matters: UndoInit releases the plug-in first, then the engine library is
        // closed. Each step is checked on its own, so a handle left open shows where it was kept.
        e._Corvex_UndoInit();
        EXPECT_FALSE(test_support::isLoaded(plugin));
        EXPECT_TRUE(e.library.close());
    }
    EXPECT_FALSE(test_support::isLoaded(enginePath()));
    Engine again;
    // Asked before any Init: figures from the first load would show here if the library had stayed
    // in memory with its globals.
    EXPECT_EQ(again._Corvex_GetWip(), 0);
    EXPECT_EQ(again._Corvex_GetToolsetCount(), 0);
    ASSERT_EQ(again.init(kDefault + " -d -p1", binFolder() + "IN", ""), 0);
    again.sim(30000);
    // The same command line and the same 30000 minutes must give the same WIP, so nothing from the
    // first run, such as the state of a random sequence, may carry over.
    EXPECT_EQ(again._Corvex_GetWip(), first_wip);
}

} // namespace
