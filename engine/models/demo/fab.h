// The fab: toolsets with three queues each, machines, lots and routes, and the commands
// between intervals. Around it, one job each: the event loop (kernel/event_loop.h) calls its
// handlers, Releases and the downtime calendars (fab/releases.h, fab/downtime.h) say when lots
// start and machines go down, and FabStatistics (fab/statistics.h) hears of every state change
// the reports and usage queries need.
//
// Flow of one step: a lot arrives at the toolset of its step and joins the queue of its
// priority slot; a free machine takes the lot its toolset's DispatchRule chooses, the one
// dispatch decision; at ProcessDone the machine is freed and the lot moves on, is scrapped or ends.
#pragma once

#include "api/command_line.h"
#include "dispatch/dispatch_plugin.h"
#include "dispatch/dispatch_rule.h"
#include "kernel/messages.h"
#include "kernel/random.h"
#include "kernel/sim_time.h"
#include "models/common/model_files.h"
#include "models/common/simulation.h"
#include "models/common/stop_point.h"
#include "models/demo/fab/downtime.h"
#include "models/demo/fab/events.h"
#include "models/demo/fab/lot.h"
#include "models/demo/fab/releases.h"
#include "models/demo/fab/statistics.h"
#include "models/demo/fab/toolset.h"
#include "tesmarin.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvex {

// What the model files give.
struct FabModel {
    std::vector<ToolsetSpec> toolsets;
    std::vector<ReleaseRule> releases;
    std::vector<std::pair<int32_t, std::vector<StepSpec>>> routes; // process, steps
};

class Fab final : public Simulation {
public:
    // Reads the model files named by the options from input_dir; throws ModelFileError.
    static std::unique_ptr<Fab> create(const Options& options, const std::string& input_dir,
                                       const std::string& output_dir, Messenger messenger);
    Fab(const Options& options, FabModel model, std::string input_dir, std::string output_dir,
        Messenger messenger);
    Fab(const Fab&) = delete;
    Fab& operator=(const Fab&) = delete;

    // Opens the trace the options ask for; throws ModelFileError when it cannot.
    void openTrace();
    // Loads the plug-in from folder and hands it the fab; false with the reason in error.
    bool attachPlugin(const std::string& folder, std::string& error);

    int32_t enterLot(const NewLot& lot) override;

    int32_t toolsetCount() const override { return static_cast<int32_t>(toolsets_.size()); }
    int32_t wip() const override { return stats_.wip(); }
    int32_t bufferSize(int32_t toolset) const override;
    int32_t outputCount() const override {
        return static_cast<int32_t>(stats_.finishedLots().size());
    }
    void reportOutput(int32_t index) const override;
    int32_t outLots() const override { return stats_.outLots(); }
    int32_t outWafers() const override { return stats_.outWafers(); }
    int32_t lastUse(int32_t toolset) const override { return stats_.lastUse(toolset, now()); }
    int32_t recentUse(int32_t toolset) const override { return stats_.recentUse(toolset, now()); }
    int32_t recentMachineUse(int32_t toolset, int32_t machine) const override {
        return stats_.recentMachineUse(toolset, machine, now());
    }
    int32_t setMachineCount(int32_t toolset, int32_t count) override;
    int32_t findLot(int32_t number) const override;
    void changePriority(int32_t number, int32_t priority) override;
    void storeLot(int32_t number) override;
    void retrieveLot(int32_t number) override;
    void setMaintenance(int32_t toolset, int32_t machine, int32_t minutes) override;
    // A calendar entry: the machine goes down for `minutes` once it is free after `at`.
    void planMaintenance(int32_t toolset, int32_t machine, Ticks at, int32_t minutes);
    void changeWipLimit(int32_t limit) override;
    int32_t loadRunSheet(int32_t process) override;

    bool writeFinalOutput() override;
    bool writeFabStatus() override;
    bool writeProductStatus(int32_t product) override;

    // Inspection, for reports, tests and benchmarks.
    const Options& options() const { return options_; }
    const std::string& inputChecksum() const { return input_sha256_; } // of the files read
    Ticks now() const override { return loop_.now(); }
    Ticks warmupEnd() const { return loop_.warmupEnd(); }
    int64_t elapsedMinutes() const override { return loop_.elapsedMinutes(); }
    uint64_t eventsHandled() const { return loop_.eventsHandled(); }
    const Lot* lot(int32_t number) const;
    int32_t lotCount() const { return static_cast<int32_t>(lots_.size()); }
    const Toolset& toolset(int32_t t) const { return toolsets_[static_cast<std::size_t>(t)]; }
    const std::vector<int32_t>& finishedLots() const { return stats_.finishedLots(); }
    const FabStatistics& statistics() const { return stats_; }
    const char* pluginReport() const { return plugin_ ? plugin_->report() : ""; }
    void setDispatchObserver(std::function<void(int32_t toolset, int32_t lot)> observer) {
        observer_ = std::move(observer);
    }

private:
    // The run's part of an interval.
    bool finished() const override { return loop_.finished(); }
    std::string warmupWarning() const override;
    void intervalStarts() override { stats_.intervalStarted(now()); }
    int32_t advance(int32_t minutes) override { return loop_.run(*this, minutes); }
    std::string lotStatusReport(int32_t number) const override;

    // The loop's handlers.
    friend class BasicEventLoop<EventKind>;
    void handle(const Event& e);
    void warmupEnded();
    void percentPassed(int percent);
    void checkClock();
    void onProcessDone(int32_t t, int32_t m, EventNumber event);
    void onMachineUp(int32_t t, int32_t m, EventNumber event);
    void onMachineFail(int32_t t, int32_t m, EventNumber event);
    void onRelease(int32_t rule);
    void onMaintenanceDue(const Event& e);

    // The lot-status file gives a lot's start as a 32-bit number of minutes before the moment
    // of writing, so no lot may be older than that at the end of the run.
    int32_t createLot(const NewLot& request, int32_t route);
    bool lotLimitReached();
    void releaseFromRule(int32_t rule);
    bool releaseOneHeld();
    void releaseHeld();
    void arrive(int32_t lot);
    void finishStep(int32_t lot);
    void retire(int32_t lot, LotState state);
    void enqueue(int32_t lot);

    void dispatch(int32_t t);
    void startProcessing(int32_t t, int32_t m, int32_t lot);
    void machineFree(int32_t t, int32_t m);
    void goDown(int32_t t, int32_t m, Ticks duration, bool failure);
    void activate(int32_t t, int32_t m);
    void scheduleFailure(int32_t t, int32_t m);
    void closeBusy(int32_t t, int32_t m, const Machine& machine);
    void traceStep(int32_t t, int32_t m, const Machine& machine);
    void applyMaintenance(int32_t t, int32_t m, Ticks duration);
    static void setIdle(Toolset& ts, int32_t m);
    static void clearIdle(Toolset& ts, int32_t m);
    static int32_t firstIdle(const Toolset& ts);

    void sendLotReady(const Lot& lot) const;
    void setRoute(int32_t process, const std::vector<StepSpec>& steps);
    int32_t routeOf(int32_t process) const;
    bool writeReport(const std::string& file_name, const std::string& content) override;

    Options options_;
    std::string input_dir_;
    std::string output_dir_;
    std::string input_sha256_;
    EventLoop loop_;
    FabStatistics stats_;

    // Sized once: the plug-in keeps the addresses of the queues inside.
    std::vector<Toolset> toolsets_;
    std::vector<Route> routes_;
    run_sheet_array run_sheets_;
    run_sheet_index run_sheet_index_;
    machine_table machine_table_;
    Releases releases_;
    Breakdowns breakdowns_;
    MaintenancePlan maintenance_plan_;

    std::deque<Lot> lots_; // lot number - 1; growth never moves a record
    lot_table lot_table_;  // the lots in the fab, as the plug-in reads them
    lot_queue parked_;     // queue elements of lots in process or stored
    lot_queue spare_;      // elements of lots that left, for reuse

    bool lot_limit_reported_ = false;

    std::unique_ptr<DispatchPlugin> plugin_;
    std::unique_ptr<PluginRule> plugin_rule_; // the rule of the toolsets that ask for the plug-in
    FifoRule fifo_rule_;
    std::function<void(int32_t, int32_t)> observer_;
    std::unique_ptr<results::Trace> trace_;
};

} // namespace corvex
