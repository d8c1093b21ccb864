// What the entry points drive: the demo fab of the model files, or an SMT2020 data set. Both
// answer the same operations, so the front end and the console run either unchanged, and both
// run an interval, meet a stop point and number their lot-status files the one way written here.
#pragma once

#include "kernel/messages.h"
#include "kernel/sim_time.h"
#include "models/common/new_lot.h"
#include "models/common/stop_point.h"

#include <cstdint>
#include <string>

namespace corvex {

// FindLot's answers for lots that are at no toolset.
constexpr int32_t kFindStored = 9990;
constexpr int32_t kFindScrapped = 9997;
constexpr int32_t kFindReady = 9998;
constexpr int32_t kFindUnknown = 9999;

class Simulation {
public:
    explicit Simulation(Messenger messenger) : messenger_(messenger) {}
    virtual ~Simulation() = default;

    const Messenger& messenger() const { return messenger_; }
    virtual Ticks now() const = 0;
    virtual int64_t elapsedMinutes() const = 0;

    // Advances by up to minutes, not past the total time or a stop point; returns the whole
    // minutes advanced. The first interval warns of a warm-up that leaves the figures empty or
    // counting the WIP the run starts with; the one that reaches the end says so, once.
    int32_t simulate(int32_t minutes);
    // Enters a lot now or at its start; returns its number, 0 when refused (the reason goes to
    // the status).
    virtual int32_t enterLot(const NewLot& lot) = 0;

    virtual int32_t toolsetCount() const = 0;
    virtual int32_t wip() const = 0;
    virtual int32_t bufferSize(int32_t toolset) const = 0;
    virtual int32_t outputCount() const = 0;
    virtual void reportOutput(int32_t index) const = 0;
    virtual int32_t outLots() const = 0;
    virtual int32_t outWafers() const = 0;
    virtual int32_t lastUse(int32_t toolset) const = 0;
    virtual int32_t recentUse(int32_t toolset) const = 0;
    virtual int32_t recentMachineUse(int32_t toolset, int32_t machine) const = 0;
    virtual int32_t setMachineCount(int32_t toolset, int32_t count) = 0;
    virtual int32_t findLot(int32_t number) const = 0;
    virtual void changePriority(int32_t number, int32_t priority) = 0;
    virtual void storeLot(int32_t number) = 0;
    virtual void retrieveLot(int32_t number) = 0;
    void setStop(int32_t mode, int32_t a, int32_t b);
    virtual void setMaintenance(int32_t toolset, int32_t machine, int32_t minutes) = 0;
    virtual void changeWipLimit(int32_t limit) = 0;
    virtual int32_t loadRunSheet(int32_t process) = 0;

    virtual bool writeFinalOutput() = 0;
    // corvex_N.lstat, N counting the files written since the run began.
    bool writeLotStatus();
    virtual bool writeFabStatus() = 0;
    virtual bool writeProductStatus(int32_t product) = 0;

protected:
    // What the protocol keeps of a run; a model that copies its run copies this with it.
    struct Record {
        bool end_reported = false;
        StopPoint stop;
        int32_t lot_status_files = 0;
    };

    // The model's part of an interval: whether its loop reached the total time, the warning of
    // its warm-up, what it notes as an interval starts, and the loop's run itself.
    virtual bool finished() const = 0;
    virtual std::string warmupWarning() const = 0;
    virtual void intervalStarts() = 0;
    virtual int32_t advance(int32_t minutes) = 0;
    // A stop point was set (true) or cleared.
    virtual void stopPointSet(bool /*active*/) {}
    virtual std::string lotStatusReport(int32_t number) const = 0;
    // Writes a report into the output folder; false with the reason in the status.
    virtual bool writeReport(const std::string& file_name, const std::string& content) = 0;

    bool stopSet() const { return record_.stop.mode != 0; }
    // Lot `lot` of `process` reached `step` and joined the queues of `toolset`, now `waiting`
    // long: true when that meets the stop point, which is then told and cleared.
    bool stopMet(int32_t lot, int32_t process, int32_t step, int32_t toolset, int32_t waiting);

    Messenger messenger_;
    Record record_;

private:
    bool warned_ = false;
};

} // namespace corvex
