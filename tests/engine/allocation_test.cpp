// Memory the engine takes for what grows with time or with its input, counted through a
// replaced global operator new.
#include "fab_files.h"
#include "models/common/model_files.h"
#include "models/demo/fab.h"
#include "small_fab.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {
std::atomic<std::size_t> bytes_requested{0};
} // namespace

void* operator new(std::size_t size) {
    bytes_requested += size;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// Not inlined: GCC would take the free() of an inlined delete for a mismatch with new.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace corvex;
using namespace corvex_test;

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(EngineMemory, StartsHeldBackByTheWipLimitTakeNoMemoryEach) {
    // 100 rules of one lot a minute, all held: two million starts in 20000 minutes.
    const std::vector<ReleaseRule> rules(100, rule(0, 1, 0));
    Fab fab(options(1000000), FabModel{{toolset(1)}, rules, {{1, {step(0, 10)}}}}, "", "",
            Messenger());
    fab.changeWipLimit(0);
    fab.simulate(1000);
    const std::size_t before = bytes_requested;
    fab.simulate(20000);
    EXPECT_LT(bytes_requested - before, kMiB) << "for two million held starts";
    EXPECT_EQ(fab.lotCount(), 0);
}

TEST(EngineMemory, AnOversizedModelFileIsRefusedWithoutReadingIt) {
    corvex_test::TempFolder in;
    in.write("huge.mset", "");
    ASSERT_EQ(::truncate(in.file("huge.mset").c_str(), 64 * kMiB), 0); // sparse: costs no disk
    const std::size_t before = bytes_requested;
    try {
        readModelFile(in.file("huge.mset"), "huge.mset");
        FAIL() << "accepted";
    } catch (const ModelFileError& e) {
        EXPECT_STREQ(e.what(), "huge.mset: larger than 4 MB");
    }
    EXPECT_LT(bytes_requested - before, 5 * kMiB);
}

} // namespace
