// The plug-in's state and the behaviour behind its six exports.
#pragma once

#include "ordering.h"
#include "report_text.h"
#include "tesmarin.h"

#include <cstdint>
#include <string>

namespace tesmarin {

class Dispatcher {
public:
    Dispatcher();

    void initMachines(const machine_table& machines);
    void registerQueue(const lot_queue& queue, int32_t toolset, int32_t slot);
    void updateRunSheets(const run_sheet_array& sheets, const run_sheet_index& index);
    void updateClock(int32_t clock) { clock_ = clock; }
    int32_t sortQueue(int32_t toolset, int32_t dispatch_type, int32_t prio_list, lot_queue& queue,
                      const lot_table& lots);
    // Copies the report into the snapshot and returns it; valid until the next call.
    const char* snapshot();

    // The whole report in one piece, for inspection.
    std::string report() const { return report_.str(); }
    const queue_table& queues() const { return queues_; }
    int32_t currentToolset() const { return current_toolset_; }

private:
    void writePrintout(const lot_queue& queue, int32_t prio_list, const Lookups& lookups);

    int32_t clock_ = 0;
    queue_table queues_;
    run_sheet_array sheets_;
    run_sheet_index index_;
    int32_t current_toolset_ = 0;
    ReportText report_;
    std::string snapshot_;
    LotView lot_view_; // the request's lot table; empty between requests
};

} // namespace tesmarin
