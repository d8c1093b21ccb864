// Several dispatch environments stepped together, one worker thread per core: actions in,
// observations, rewards and ends out as stacked arrays. An environment that ends is reset at once
// with a new seed, and its last figures are kept for the caller.
#pragma once

#include "research/dispatch_env.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace corvex::research {

class VectorEnv {
public:
    // n copies of `prototype`'s data set and settings; `threads` 0: one per core, at most n.
    VectorEnv(const DispatchEnv& prototype, int32_t n, int32_t threads = 0);
    ~VectorEnv();
    VectorEnv(const VectorEnv&) = delete;
    VectorEnv& operator=(const VectorEnv&) = delete;

    int32_t size() const { return static_cast<int32_t>(envs_.size()); }
    DispatchEnv& env(int32_t i) { return *envs_[static_cast<std::size_t>(i)]; }
    const DispatchEnv& env(int32_t i) const { return *envs_[static_cast<std::size_t>(i)]; }

    // Environment i starts with seed + i (each its own next seed without one).
    void reset(std::optional<uint64_t> seed = std::nullopt);
    // actions[i] for environment i; every action is checked before any environment moves.
    // Fills rewards and ended (the run ended in this step and was reset: env(i) shows the new
    // run, finalFigures(i) the ended one's last step).
    void step(const int64_t* actions, double* rewards, bool* ended);
    const StepFigures& finalFigures(int32_t i) const { return final_[static_cast<std::size_t>(i)]; }

private:
    void work(std::size_t worker);
    void stepOne(std::size_t i);

    std::vector<std::unique_ptr<DispatchEnv>> envs_;
    std::vector<StepFigures> final_;
    const int64_t* actions_ = nullptr;
    double* rewards_ = nullptr;
    bool* ended_ = nullptr;
    std::vector<std::exception_ptr> errors_;
    std::vector<std::thread> workers_; // worker k steps environments k + 1, k + 1 + threads, ...
    std::size_t threads_ = 1;          // the caller's thread is one of them
    std::atomic<uint64_t> round_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<bool> quit_{false};
    std::atomic<int32_t> sleeping_{0}; // workers waiting for a round in the kernel
};

} // namespace corvex::research
