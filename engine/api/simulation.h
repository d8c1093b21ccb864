// What the entry points drive: the demo fab of the model files, or an SMT2020 data set. Both
// answer the same operations, so the front end and the console run either unchanged.
#pragma once

#include "kernel/messages.h"
#include "kernel/sim_time.h"
#include "models/demo/fab/lot.h"

#include <cstdint>
#include <string>

namespace corvex {

class Simulation {
public:
    virtual ~Simulation() = default;

    virtual const Messenger& messenger() const = 0;
    virtual Ticks now() const = 0;

    // Advances by up to minutes, not past the total time or a stop point; returns the whole
    // minutes advanced.
    virtual int32_t simulate(int32_t minutes) = 0;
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
    virtual void setStop(int32_t mode, int32_t a, int32_t b) = 0;
    virtual void setMaintenance(int32_t toolset, int32_t machine, int32_t minutes) = 0;
    virtual void changeWipLimit(int32_t limit) = 0;
    virtual int32_t loadRunSheet(int32_t process) = 0;

    virtual bool writeFinalOutput() = 0;
    virtual bool writeLotStatus() = 0;
    virtual bool writeFabStatus() = 0;
    virtual bool writeProductStatus(int32_t product) = 0;

protected:
    // Once per run, before its first interval: a warm-up that leaves the figures empty or
    // counting the WIP the run starts with.
    void warnOfWarmup(const std::string& warning) {
        if (!warned_ && !warning.empty())
            messenger().status("Warning: " + warning);
        warned_ = true;
    }

private:
    bool warned_ = false;
};

} // namespace corvex
