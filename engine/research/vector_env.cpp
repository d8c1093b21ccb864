/*
 * Steps copies of one environment in parallel rounds, the calling thread taking a share of its own
 * beside the workers. A round starts when round_ goes up; thread k, with the caller as 0, then
 * steps environments k, k + threads_ and so on, and done_ counts the workers that are through. The
 * caller's arrays are shared by plain pointers, set before the round starts and used until the
 * last worker has reported.
 */
#include "research/vector_env.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace corvex::research {

namespace {

constexpr auto kSpinFor = std::chrono::microseconds(200);

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

} // namespace

VectorEnv::VectorEnv(const DispatchEnv& prototype, int32_t n, int32_t threads) {
    if (n < 1 || n > 1024)
        throw ArgumentError("n", "must be 1 to 1024, not " + std::to_string(n));
    for (int32_t i = 0; i < n; ++i)
        envs_.push_back(std::make_unique<DispatchEnv>(prototype));
    final_.resize(envs_.size());
    errors_.resize(envs_.size());
    const auto cores = static_cast<int32_t>(std::max(1U, std::thread::hardware_concurrency()));
    // Never more threads than environments, so each has at least one to step: n = 4 on 8 cores
    // gives 4 threads, three of them workers.
    threads_ = static_cast<std::size_t>(std::clamp(threads > 0 ? threads : cores, 1, n));
    for (std::size_t k = 1; k < threads_; ++k)
        workers_.emplace_back([this, k] { work(k); });
}

VectorEnv::~VectorEnv() {
    // Set before the round goes up: a worker looks at quit_ only after it sees a new round, and
    // one that missed it would wait for another round while join() waits for it.
    quit_ = true;
    round_.fetch_add(1);
    round_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void VectorEnv::reset(std::optional<uint64_t> seed) {
    for (std::size_t i = 0; i < envs_.size(); ++i)
        envs_[i]->reset(seed ? std::optional<uint64_t>(*seed + i) : std::nullopt);
}

void VectorEnv::stepOne(std::size_t i) {
    try {
        DispatchEnv& env = *envs_[i];
        rewards_[i] = env.step(actions_[i]);
        ended_[i] = env.terminated();
        if (ended_[i]) {
            // Copied before the reset, which starts a new run in the same environment.
            final_[i] = env.stepFigures();
            // Seeds apart from the other environments' next ones.
            env.reset(env.seed() + envs_.size());
        }
    } catch (...) {
        // An exception leaving a worker's thread would end the program, so it is kept for step()
        // to rethrow.
        errors_[i] = std::current_exception();
    }
}

// A round takes microseconds, less than waking a sleeping thread: a worker spins while rounds
// follow closely and sleeps once none has come for a while.
void VectorEnv::work(std::size_t worker) {
    uint64_t seen = 0;
    for (;;) {
        auto idle_since = std::chrono::steady_clock::now();
        for (uint32_t spins = 1; round_.load() == seen; ++spins) {
            pause();
            if (spins % 1024 != 0 || std::chrono::steady_clock::now() - idle_since < kSpinFor)
                continue;
            // Counted before the wait, while step() raises round_ before it reads sleeping_:
            // either step() sees the sleeper and notifies, or wait() finds the round changed and
            // returns at once.
            sleeping_.fetch_add(1);
            round_.wait(seen);
            sleeping_.fetch_sub(1);
            idle_since = std::chrono::steady_clock::now();
        }
        seen = round_.load();
        if (quit_)
            return;
        for (std::size_t i = worker; i < envs_.size(); i += threads_)
            stepOne(i);
        // The release pairs with the acquire load in step(), which makes this worker's rewards,
        // ends and errors visible to the caller.
        done_.fetch_add(1, std::memory_order_release);
    }
}

void VectorEnv::step(const int64_t* actions, double* rewards, bool* ended) {
    for (std::size_t i = 0; i < envs_.size(); ++i) {
        const DispatchEnv& env = *envs_[i];
        if (!env.started())
            throw StateError("step() before reset(): call reset() first");
        if (actions[i] < 0 || actions[i] >= env.offered())
            throw ArgumentError("actions", "environment " + std::to_string(i) + " offers " +
                                               std::to_string(env.offered()) + " jobs, so not " +
                                               std::to_string(actions[i]));
    }
    actions_ = actions;
    rewards_ = rewards;
    ended_ = ended;
    std::fill(errors_.begin(), errors_.end(), nullptr);
    // Cleared before the round starts; afterwards it could wipe out the count of a quick worker,
    // and the wait below would not end.
    done_.store(0, std::memory_order_relaxed);
    round_.fetch_add(1);
    if (sleeping_.load() > 0)
        round_.notify_all();
    for (std::size_t i = 0; i < envs_.size(); i += threads_)
        stepOne(i);
    for (uint32_t spins = 1; done_.load(std::memory_order_acquire) < workers_.size(); ++spins)
        if (spins % 64 == 0)
            std::this_thread::yield(); // a worker may wait for a core
        else
            pause();
    // The error of the lowest-numbered environment is thrown, after the whole round: the other
    // environments have taken their step by then.
    for (const std::exception_ptr& e : errors_)
        if (e)
            std::rethrow_exception(e);
}

} // namespace corvex::research
