// The plug-in as an engine uses it: loaded by path from the program's folder, entry points
// looked up by name.
#include "fab.h"
#include "loaded_library.h"
#include "shared_library.h"
#include "tesmarin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Beside this program; absolute even when the program was started by a relative path.
std::string libraryPath() {
    // Its address lies inside this program's image, which ties the folder lookup to the program
    // and not to the current directory.
    static const int anchor = 0;
    return std::filesystem::absolute(platform::folderOfAddress(&anchor) + "libTesmarin.so");
}

// Loads the library and resolves its six entry points for one test. GoogleTest's ASSERT macros
// cannot be used in a constructor, so failures are only recorded here and a pointer may stay null.
// Tests therefore assert complete() before the first call. The pointers are usable only while the
// library is open.
struct Plugin {
    Plugin() {
        EXPECT_TRUE(library.open(libraryPath())) << library.error();
        initMach = lookup<tesmarin_api_init_mach_fn>("_ApiInitMach");
        initQueues = lookup<tesmarin_api_init_queues_fn>("_ApiInitQueues");
        updateRs = lookup<tesmarin_update_rs_fn>("_Update_Rs");
        updateClock = lookup<tesmarin_update_clock_fn>("_UpdateClock");
        sortQueue = lookup<tesmarin_sort_queue_fn>("_Sort_Queue");
        debugInfo = lookup<tesmarin_get_debug_info_fn>("_GetDebugInfo");
    }

    bool complete() const {
        return initMach && initQueues && updateRs && updateClock && sortQueue && debugInfo;
    }

    // Fn has to match the exported function's real signature: the symbol is found by name alone
    // and the cast checks nothing.
    template <class Fn> Fn lookup(const char* name) {
        void* address = library.symbol(name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Fn>(address);
    }

    // The entry point takes its numbers by pointer. The addresses of the parameters are enough,
    // since they live until the call returns.
    int32_t sort(int32_t toolset, int32_t dispatch_type, int32_t prio, lot_queue& queue,
                 const lot_table& lots) {
        return sortQueue(&toolset, &dispatch_type, &prio, queue, lots);
    }

    platform::SharedLibrary library;
    tesmarin_api_init_mach_fn initMach = nullptr;
    tesmarin_api_init_queues_fn initQueues = nullptr;
    tesmarin_update_rs_fn updateRs = nullptr;
    tesmarin_update_clock_fn updateClock = nullptr;
    tesmarin_sort_queue_fn sortQueue = nullptr;
    tesmarin_get_debug_info_fn debugInfo = nullptr;
};

TEST(Library, ExportsTheSixEntryPointsAndNothingElse) {
    const std::vector<std::string> symbols = test_support::definedDynamicSymbols(libraryPath());
    const std::set<std::string> found(symbols.begin(), symbols.end());
    EXPECT_EQ(found, (std::set<std::string>{"_ApiInitMach", "_ApiInitQueues", "_GetDebugInfo",
                                            "_Sort_Queue", "_UpdateClock", "_Update_Rs"}));
    // The set above would hide a name listed twice, so the length of the raw list is checked as
    // well.
    EXPECT_EQ(symbols.size(), 6u);
    Plugin plugin;
    EXPECT_TRUE(plugin.complete());
}

TEST(Library, ServesAnEngineThroughItsExports) {
    Plugin plugin;
    ASSERT_TRUE(plugin.complete());
    EXPECT_STREQ(plugin.debugInfo(), "");

    TestFab fab(3);
    const machine_table machines(3, std::vector<int32_t>{1, 2});
    const int32_t unused = 3;
    EXPECT_TRUE(plugin.initMach(machines, &unused, &unused));
    for (int32_t t = 0; t < 3; ++t)
        for (int32_t s = 0; s < 3; ++s)
            EXPECT_TRUE(plugin.initQueues(
                fab.queues[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)], &t, &s));
    fab.addRunSheet(10, {0, 1});
    fab.addRunSheet(20, {0, 2});
    // Two lots waiting at toolset 1 give it key 2 + 2 = 4 for dispatch type 2, while toolset 2
    // stays empty with key 2.
    fab.fill(1, 2, 2);
    EXPECT_EQ(plugin.updateRs(fab.sheets, fab.index), 0);
    const int32_t clock = 5000;
    EXPECT_TRUE(plugin.updateClock(&clock));

    // At clock 5000 the waits are 500, 2000, 800 and 1500. Lots 2 and 4 are over 1000 and lead in
    // attribute order, then 3 and 1 follow. The last argument, the route length, matters only for
    // dispatch type 2.
    fab.addLot(1, 2, 4500, 2);
    fab.addLot(2, 1, 3000, 2);
    fab.addLot(3, 1, 4200, 1);
    fab.addLot(4, 3, 3500, 2);
    lot_queue& queue = fab.queues[0][0];
    queue = queueOf({lot(1, 10), lot(2, 20), lot(3, 10), lot(4, 20)});

    EXPECT_EQ(plugin.sort(2, 1, 4, queue, fab.lots), 2);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{2, 4, 3, 1}));
    const std::string type1 = plugin.debugInfo();
    // The report holds a printout from before and one from after the sort; rfind picks the second.
    EXPECT_EQ(type1.substr(type1.rfind("\nPrintout")),
              "\nPrintout of prio 4 list at 5000.\n2   1\n4   3\n3   1\n1   2\n"
              "Lot 2 with attribute 1 and waiting time 2000 is ready for process in toolset 2.\n"
              "\n");

    // Lot 3 has no next step; 1 goes to toolset 1 (2 lots there), 2 and 4 to toolset 2.
    EXPECT_EQ(plugin.sort(0, 2, 0, queue, fab.lots), 3);
    EXPECT_EQ(ids(queue), (std::vector<int32_t>{3, 2, 4, 1}));

    // Four lots with an unknown type add one message, and the single lot after it adds nothing.
    // The text must therefore end with that message, directly after the last printout of the type
    // 2 request.
    EXPECT_EQ(plugin.sort(0, 7, 0, queue, fab.lots), 1);
    lot_queue single = queueOf({lot(1)});
    EXPECT_EQ(plugin.sort(0, 1, 0, single, fab.lots), 1);
    const std::string text = plugin.debugInfo();
    EXPECT_TRUE(text.ends_with("toolset 0.\n\nDispatch type 7 is currently not available!\n"))
        << text;
    EXPECT_EQ(text.substr(0, type1.size()), type1);
    EXPECT_EQ(std::string(plugin.debugInfo()), text);
}

// Leaves a clock of 4242 and a report behind, unloads the library and loads it again. An empty
// report and a printout at clock 0 then show that no state survived.
TEST(Library, UnloadsAndComesBackWithFreshState) {
    const std::string path = libraryPath();
    {
        Plugin plugin;
        ASSERT_TRUE(plugin.complete());
        const int32_t clock = 4242;
        plugin.updateClock(&clock);
        lot_queue queue = queueOf({lot(1), lot(2)});
        ASSERT_EQ(plugin.sort(0, 1, 0, queue, lot_table{}), 2);
        ASSERT_NE(std::string(plugin.debugInfo()).find("list at 4242."), std::string::npos);
        // Closed by hand so that the result can be checked and the library looked for while still
        // in this scope. None of the plug-in's function pointers may be called after this.
        ASSERT_TRUE(plugin.library.close()) << plugin.library.error();
        EXPECT_FALSE(test_support::isLoaded(path))
            << "the library stayed in memory after its last dlclose";
    }
    Plugin plugin;
    ASSERT_TRUE(plugin.complete());
    EXPECT_STREQ(plugin.debugInfo(), "");
    lot_queue queue = queueOf({lot(1), lot(2)});
    ASSERT_EQ(plugin.sort(0, 1, 0, queue, lot_table{}), 2);
    EXPECT_NE(std::string(plugin.debugInfo()).find("\nPrintout of prio 0 list at 0.\n"),
              std::string::npos);
}

} // namespace
