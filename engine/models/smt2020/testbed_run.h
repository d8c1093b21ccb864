// An SMT2020 data set behind the entry points: the testbed's fab advanced by the minute clock
// of the front end, with its progress texts, yields, usage figures and reports.
#pragma once

#include "api/command_line.h"
#include "dispatch/testbed_plugin.h"
#include "kernel/messages.h"
#include "models/common/simulation.h"
#include "models/smt2020/fab/testbed_fab.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvex {

// The testbed's own dispatch rules as dispatch types of a machine-set file, numbered apart from
// the plug-in's 1 and 2; 0 keeps the rule that tool.txt.1l gives the group.
constexpr int32_t kHotSetupFifo = 10;          // hot lots, then same setup, then FIFO
constexpr int32_t kHotSetupCriticalRatio = 11; // hot lots, then same setup, then critical ratio
constexpr int32_t kLeastSetup = 12;            // least setup time first, then hot lots, FIFO

class TestbedRun final : public Simulation, private testbed::RunHooks {
public:
    // Reads the data set folder options.testbed inside input_dir and, when -in_mset names a
    // machine-set file that exists there, takes its tool counts and dispatch types by
    // tool-group name. Writes the
    // data set's machine-set and limits files into input_dir when they are not there yet.
    // With -d loads the dispatch plug-in from the engine's folder (attachPlugin).
    // Throws ModelFileError naming the file (and line) that cannot be used, or saying why the
    // plug-in cannot be loaded.
    static std::unique_ptr<TestbedRun> create(const Options& options, const std::string& input_dir,
                                              const std::string& output_dir, Messenger messenger);
    // The data set as create() reads it, for callers that start many runs of it; they cannot
    // share the plug-in's one state, so -d is refused.
    static smt2020::Testbed readModel(const Options& options, const std::string& input_dir,
                                      const Messenger& messenger);
    TestbedRun(const Options& options, const smt2020::Testbed& model, std::string output_dir,
               Messenger messenger);
    TestbedRun(const TestbedRun&) = delete; // its fab calls back into it
    TestbedRun& operator=(const TestbedRun&) = delete;

    // Loads libTesmarin.so from `folder` (ending in '/') for the tool groups of `model`, the
    // model this run was made from, whose dispatch type is 1 or 2; they follow its order from
    // now on. False with `error` when it cannot be loaded.
    bool attachPlugin(const smt2020::Testbed& model, const std::string& folder, std::string& error);
    // The plug-in's report; "" without the plug-in.
    const char* pluginReport() const;
    const TestbedPlugin* plugin() const { return plugin_.get(); }

    Ticks now() const override { return fab_.now(); }
    // Told of each tool that asks its group's queue for a job; for tests.
    void setDispatchObserver(std::function<void(int32_t group, int32_t tool)> observer) {
        fab_.setDispatchObserver(std::move(observer));
    }
    // Told of each job a tool starts; for tests.
    void setStartObserver(std::function<void(int32_t group, const testbed::Job& job)> observer) {
        fab_.setStartObserver(std::move(observer));
    }
    int32_t enterLot(const NewLot& lot) override;

    int32_t toolsetCount() const override { return fab_.groupCount(); }
    int32_t wip() const override { return fab_.wip(); }
    int32_t bufferSize(int32_t toolset) const override;
    int32_t outputCount() const override;
    void reportOutput(int32_t index) const override;
    int32_t outLots() const override;
    int32_t outWafers() const override;
    int32_t lastUse(int32_t toolset) const override;
    int32_t recentUse(int32_t toolset) const override;
    int32_t recentMachineUse(int32_t toolset, int32_t machine) const override;
    int32_t setMachineCount(int32_t toolset, int32_t count) override;
    int32_t findLot(int32_t number) const override;
    void changePriority(int32_t number, int32_t priority) override;
    void storeLot(int32_t number) override;
    void retrieveLot(int32_t number) override;
    void setMaintenance(int32_t toolset, int32_t machine, int32_t minutes) override;
    void changeWipLimit(int32_t limit) override;
    int32_t loadRunSheet(int32_t process) override;

    bool writeFinalOutput() override;
    bool writeFabStatus() override;
    bool writeProductStatus(int32_t product) override;

    // Dispatch decisions handed to the caller (testbed::TestbedFab::handDecisions): simulate()
    // stops at each, and decide() takes one and finishes the work its event left.
    void handDecisions(std::vector<bool> groups, bool single_too, std::size_t limit) {
        fab_.handDecisions(std::move(groups), single_too, limit);
    }
    const testbed::Decision* decision() const { return fab_.decision(); }
    bool decide(int32_t option) { return fab_.decide(option); }

    // The whole run copied in memory: the fab and what this run keeps of it.
    class Snapshot;
    std::unique_ptr<Snapshot> snapshot() const;
    // Back to a snapshot of this run or of another of the same data set and options.
    void restore(const Snapshot& snapshot);

    // For reports, tests and benchmarks.
    const testbed::TestbedFab& fab() const { return fab_; }
    const Options& options() const { return options_; }
    // Of the data set's files; empty for a run of a data set read beforehand (readModel).
    const std::string& inputChecksum() const { return input_sha256_; }
    const std::string& dataSet() const { return options_.testbed; }
    int64_t elapsedMinutes() const override { return fab_.elapsedMinutes(); }
    // The route number N of route_N.txt of each part, the process of the front end.
    int32_t processOf(int32_t part) const { return processes_[static_cast<std::size_t>(part)]; }
    // A tool group's times at the end of the warm-up (zero before it ends).
    testbed::ToolTimes warmupTimes(int32_t group) const {
        return kept_.warm[static_cast<std::size_t>(group)];
    }

private:
    // What the run keeps of the fab beside it, copied with it by a snapshot.
    struct Kept {
        bool lot_limit_reported = false;
        int64_t announced = 0; // finished lots told to the front end
        bool decided = false;  // the last interval stopped at a decision handed to the caller
        std::vector<testbed::ToolTimes> warm;                      // per tool group
        std::vector<testbed::ToolTimes> recent;                    // per tool group
        std::vector<std::vector<testbed::ToolTimes>> recent_tools; // per tool group and tool
    };

    static smt2020::Testbed readDataSet(const Options& options, const std::string& input_dir,
                                        const Messenger& messenger);
    void refused(const std::string& what) const;
    // The run's part of an interval.
    bool finished() const override;
    std::string warmupWarning() const override;
    void intervalStarts() override;
    int32_t advance(int32_t minutes) override;
    void stopPointSet(bool active) override { fab_.watchQueues(active); }
    std::string lotStatusReport(int32_t number) const override;
    bool writeReport(const std::string& file_name, const std::string& content) override;
    // The loop's hooks.
    void warmupEnded() override;
    void percentPassed(int percent) override;
    void lotsChanged() override;
    void checkClock() override;
    bool lotQueued(int32_t number, int32_t step, int32_t group, int32_t waiting) override;
    static int32_t usePercent(const testbed::ToolTimes& now, const testbed::ToolTimes& since);

    Options options_;
    std::string output_dir_;
    testbed::TestbedFab fab_;
    std::vector<int32_t> processes_; // per part
    std::vector<int32_t> products_;  // per part, as the front end numbers products
    Kept kept_;
    std::unique_ptr<TestbedPlugin> plugin_; // its fab tells it of every lot
    std::unique_ptr<results::Trace> trace_;
    std::string input_sha256_;
};

class TestbedRun::Snapshot {
private:
    friend class TestbedRun;
    std::unique_ptr<testbed::TestbedFab::Snapshot> fab_;
    Record record_;
    Kept kept_;
};

} // namespace corvex
