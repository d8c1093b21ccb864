// Counts every allocation of the program through a replaced global operator new.
#include "dispatcher.h"
#include "fab.h"
#include "ordering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> bytes_allocated{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    bytes_allocated += size;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Not inlined: GCC would take the free() of an inlined delete for a mismatch with new.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A queue of 500 lots that is itself one of the counted queues, every lot in the lot table,
// with next steps spread over the toolsets.
struct BusyFab {
    BusyFab() : fab(10) {
        for (int32_t sheet = 0; sheet < 10; ++sheet)
            fab.addRunSheet(sheet, {0, sheet, (sheet * 3) % 10, 9 - sheet});
        for (int32_t t = 0; t < 10; ++t)
            fab.fill(t, 1, static_cast<std::size_t>(t));
        for (int32_t id = 0; id < 500; ++id) {
            fab.addLot(id, id % 7 - 3, (id * 37) % 3000, 1 + id % 4);
            fab.queues[0][0].push_back(lot(id, id % 10, id % 3));
        }
        for (const auto& slots : fab.queues)
            queues.push_back({&slots[0], &slots[1], &slots[2]});
    }
    TestFab fab;
    tesmarin::queue_table queues;
};

TEST(Allocation, CountingWorks) {
    const std::size_t before = allocations;
    void* p = ::operator new(16);
    ::operator delete(p);
    EXPECT_EQ(allocations - before, 1u);
}

TEST(Allocation, SortingAllocatesNothing) {
    BusyFab setup;
    lot_queue& queue = setup.fab.queues[0][0];
    // The request's view of the lot table is made before its sort.
    tesmarin::LotView view;
    view.build(queue, setup.fab.lots);
    const tesmarin::Lookups lookups{
        &setup.fab.lots, &setup.fab.sheets, &setup.fab.index, &setup.queues, 2000, &view};
    const std::vector<int32_t> arrived = ids(queue);

    std::size_t before = allocations;
    tesmarin::sortDispatchType1(queue, lookups);
    EXPECT_EQ(allocations - before, 0u) << "dispatch type 1";
    const std::vector<int32_t> by_type1 = ids(queue);
    EXPECT_NE(by_type1, arrived) << "the queue was meant to be reordered";

    before = allocations;
    tesmarin::sortDispatchType2(queue, lookups);
    EXPECT_EQ(allocations - before, 0u) << "dispatch type 2";
    EXPECT_NE(ids(queue), by_type1) << "the queue was meant to be reordered";
}

// A whole request allocates only for the growth of its report: it does not copy the lot table,
// which would take one allocation per lot.
TEST(Allocation, ARequestDoesNotCopyTheLotTable) {
    BusyFab setup;
    for (int32_t id = 1000; id < 21000; ++id)
        setup.fab.addLot(id, 0, 0);
    tesmarin::Dispatcher dispatcher;
    dispatcher.initMachines(machine_table(setup.fab.queues.size()));
    dispatcher.updateRunSheets(setup.fab.sheets, setup.fab.index);
    lot_queue queue = queueOf({lot(3), lot(1), lot(2)});

    const std::size_t before = allocations;
    ASSERT_EQ(dispatcher.sortQueue(0, 2, 0, queue, setup.fab.lots), 3);
    EXPECT_LT(allocations - before, 20u);
}

// The report only grows, and a long run's report reaches gigabytes: appending must not copy
// what is already written. Growth by reallocation would take at least twice the text.
TEST(Allocation, TheReportGrowsWithoutCopyingWhatIsWritten) {
    TestFab fab(1);
    lot_queue queue;
    for (int32_t id = 0; id < 200; ++id) {
        fab.addLot(id, id % 5, 0);
        queue.push_back(lot(id));
    }
    tesmarin::Dispatcher dispatcher;
    dispatcher.updateClock(1000000);
    ASSERT_EQ(dispatcher.sortQueue(0, 1, 0, queue, fab.lots), 2); // sized the request's view

    const std::size_t before = bytes_allocated;
    for (int request = 0; request < 6000; ++request)
        dispatcher.sortQueue(0, 1, 0, queue, fab.lots);
    const std::size_t allocated = bytes_allocated - before;
    const std::size_t written = dispatcher.report().size();
    ASSERT_GT(written, std::size_t{16} << 20);
    EXPECT_LT(allocated, written + written / 4 + (std::size_t{2} << 20))
        << "bytes allocated for " << written << " bytes of report";
}

} // namespace
