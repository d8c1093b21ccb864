// Any bytes as each kind of testbed file: a reader either accepts them or throws
// TestbedError; nothing else may happen. Readers that resolve references get a small fixed
// context of setup groups, tool groups, a route, a part and calendars.
#include "testbed_readers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace corvex::smt2020;

// Parsed from literal tables in dependency order: setup groups, then the tool groups that name
// them, then the route that names tools. These tables must stay acceptable to the readers, because
// a TestbedError thrown here is outside refuseOrAccept and would end the fuzzer on its first
// input.
struct Context {
    std::vector<SetupGroup> setup_groups;
    std::vector<ToolGroup> tool_groups;
    std::vector<Route> routes;
    std::vector<Part> parts;
    std::vector<DownCalendar> down_calendars;
    std::vector<PmCalendar> pm_calendars;

    Context() {
        setup_groups = readSetupGroups("SETUPGRP\tSETUP\tMINRUN\nGas\tSU_1\t5\n", "ctx");
        tool_groups = readToolGroups(
            "STNFAM\tSTNGRP\tSTNFAMLOC\tSTNQTY\tRULE\tFWLRANK\tWAKERESRANK\tBATCHCRITF\t"
            "BATCHPER\tSTNCAP\tLTIME\tLTUNITS\tULTIME\tULTUNITS\tSETUPGRP\n"
            "Tool_1\tEtch\tFab\t2\trule_LSSU\trank_HP\t\t\t\t2.0\t1\tmin\t1\tmin\tGas\n"
            "Delay_1\tDelay_1\tDelay\t50\trule_HotLotFIRST\trank_CR\t\t\t\t\t0\tmin\t0\tmin\t\n",
            "ctx", setup_groups);
        // Both steps name tool groups from the table above, Tool_1 and Delay_1. The rows fill the
        // first nine columns and stop there, so the fixture also relies on the reader taking rows
        // shorter than the header.
        routes.push_back(readRoute("ROUTE\tSTEP\tDESC\tSTNFAM\tPDIST\tPTIME\tPTIME2\tPTUNITS\t"
                                   "PTPER\tBATCHMN\tBATCHMX\tSETUP\tWHEN\tSTIME\tSTUNITS\t"
                                   "SVESTN\tFORSTEP\tBatchInterval\tBatchIntUnits\tPartInterval\t"
                                   "PartIntUnits\tRWKSTEP\tREWORK\tRWKTYPE\tStepPercent\t"
                                   "STEP_CQT\tCQT\tCQTUNITS\n"
                                   "r_1\t1\ta\tTool_1\tuniform\t2\t0.1\tmin\tper_lot\n"
                                   "r_1\t2\tb\tDelay_1\tconstant\t60\t\tmin\tper_lot\n",
                                   "ctx", tool_groups));
        parts.push_back({"part_1", "product_1", "Saleable", 0});
        down_calendars = readDownCalendars("DOWNCALNAME\tDOWNCALTYPE\tMTTFDIST\tMTTF\tMTTFUNITS\t"
                                           "MTTRDIST\tMTTR\tMTTRUNITS\n"
                                           "B\tmttf_by_cal\texponential\t100\tmin\texponential\t"
                                           "10\tmin\n",
                                           "ctx");
        pm_calendars = readPmCalendars("PMCALNAME\tPMCALTYPE\tMTBPM\tMTBPMUNITS\tMTTRDIST\tMTTR\t"
                                       "MTTR2\tMTTRUNITS\n"
                                       "P\tmtbpm_by_pieces\t100\tpieces\tuniform\t1\t0.2\thr\n",
                                       "ctx");
    }
};

// Each reader gets its own try block, so one that refuses the bytes does not keep the later ones
// from seeing them. Only TestbedError is swallowed; any other exception leaves the entry function
// and libFuzzer records a crash.
template <typename Read> void refuseOrAccept(Read read) {
    try {
        read();
    } catch (const TestbedError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Built once, on the first input, and const, so no input can change what the next one is read
    // against and a saved input behaves the same when it is run alone.
    static const Context ctx;
    // The fuzzer's buffer has no terminating NUL, so the readers must keep to the view's length.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string file = "fuzz.txt";
    refuseOrAccept([&] { readSetupChanges(text, file); });
    refuseOrAccept([&] { readSetupGroups(text, file); });
    refuseOrAccept([&] { readToolGroups(text, file, ctx.setup_groups); });
    // The references a reader resolves come from ctx, never from the earlier calls, whose results
    // are dropped. Fuzzed bytes can therefore reach the lookups with names that exist, such as
    // Tool_1, as well as unknown ones.
    refuseOrAccept([&] { readRoute(text, file, ctx.tool_groups); });
    refuseOrAccept([&] { readParts(text, file); });
    refuseOrAccept([&] { readOrders(text, file, ctx.parts); });
    refuseOrAccept([&] { readWip(text, file, ctx.parts, ctx.routes); });
    refuseOrAccept([&] { readDownCalendars(text, file); });
    refuseOrAccept([&] { readPmCalendars(text, file); });
    refuseOrAccept([&] {
        readAttachments(text, file, ctx.tool_groups, ctx.down_calendars, ctx.pm_calendars);
    });
    refuseOrAccept([&] { readTransports(text, file, ctx.tool_groups); });
    return 0;
}
