// Cost of one _Sort_Queue request by dispatch type, queue length and size of the engine's lot
// table. The table's size should barely matter: a request reads the table in place, once per
// waiting lot.
//
// BM_SortQueue repeats one request: the same lots, put back into their arrival order between
// batches. BM_SortQueueColdLots gives every request other lots from all over the table, so each
// request also pays for fetching their records from memory.
#include "dispatcher.h"
#include "tesmarin.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t toolsets = 50;
constexpr int32_t sheet_count = 20;
constexpr int32_t route_length = 300;
// Requests between two resets of the queues to their arrival order (and of the report).
constexpr std::size_t batch = 64;

struct Fab {
    Fab(std::size_t queue_length, std::size_t table_size, bool distinct_lots) : queues(toolsets) {
        std::mt19937 random(42);
        for (int32_t number = 0; number < sheet_count; ++number) {
            run_sheet sheet{};
            for (auto& step : sheet.steps)
                step.toolset = static_cast<int32_t>(random() % toolsets);
            sheets.push_back(sheet);
            index[number] = number;
        }
        for (auto& slots : queues)
            for (auto& queue : slots)
                queue.resize(random() % 8);
        for (std::size_t id = 0; id < table_size; ++id) {
            lot_data data;
            data.attribute = static_cast<int32_t>(random() % 5);
            data.queue_entry_time = static_cast<int32_t>(random() % 4000);
            data.route_length = route_length;
            lots[static_cast<int32_t>(id)] = data;
        }
        // The waiting lots are spread over the whole table, so that lookups reach its depth.
        const std::size_t stride = table_size / queue_length;
        for (auto& [queue, order] : requests) {
            if (!distinct_lots)
                random.seed(7);
            for (std::size_t i = 0; i < queue_length; ++i) {
                lot_type lot{};
                lot.lot_id = static_cast<int32_t>((i * stride + random() % stride) % table_size);
                lot.run_sheet_no = static_cast<int32_t>(random() % sheet_count);
                lot.step = static_cast<int32_t>(random() % (route_length - 1));
                queue.push_back(lot);
            }
            for (auto it = queue.begin(); it != queue.end(); ++it)
                order.push_back(it);
        }
        reset();
    }

    // A fresh plug-in state and every queue back in its arrival order.
    void reset() {
        dispatcher = std::make_unique<tesmarin::Dispatcher>();
        dispatcher->initMachines(machine_table(toolsets));
        for (int32_t t = 0; t < toolsets; ++t)
            for (int32_t s = 0; s < 3; ++s)
                dispatcher->registerQueue(
                    queues[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)], t, s);
        dispatcher->updateRunSheets(sheets, index);
        dispatcher->updateClock(5000);
        for (auto& [queue, order] : requests)
            for (auto it : order)
                queue.splice(queue.end(), queue, it);
    }

    std::vector<std::array<lot_queue, 3>> queues;
    run_sheet_array sheets;
    run_sheet_index index;
    lot_table lots;
    std::array<std::pair<lot_queue, std::vector<lot_queue::iterator>>, batch> requests;
    std::unique_ptr<tesmarin::Dispatcher> dispatcher;
};

void sortRequests(benchmark::State& state, bool distinct_lots) {
    const auto dispatch_type = static_cast<int32_t>(state.range(0));
    const auto queue_length = static_cast<std::size_t>(state.range(1));
    const auto table_size = static_cast<std::size_t>(state.range(2));
    Fab fab(queue_length, table_size, distinct_lots);
    const int32_t expected = dispatch_type == 1 ? 2 : 3;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == batch) {
            state.PauseTiming();
            fab.reset();
            next = 0;
            state.ResumeTiming();
        }
        const int32_t result =
            fab.dispatcher->sortQueue(3, dispatch_type, 0, fab.requests[next++].first, fab.lots);
        if (result != expected)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(result);
    }
}

void BM_SortQueue(benchmark::State& state) {
    sortRequests(state, false);
}

void BM_SortQueueColdLots(benchmark::State& state) {
    sortRequests(state, true);
}

void requestSizes(benchmark::internal::Benchmark* bench) {
    for (int64_t type : {1, 2})
        for (int64_t table : {100, 10000, 100000})
            for (int64_t queue : {2, 16, 128, 1024})
                if (queue <= table)
                    bench->Args({type, queue, table});
}

BENCHMARK(BM_SortQueue)->ArgNames({"type", "lots", "table"})->Apply(requestSizes);
BENCHMARK(BM_SortQueueColdLots)
    ->ArgNames({"type", "lots", "table"})
    ->ArgsProduct({{1, 2}, {16}, {100, 10000, 100000}});

} // namespace

BENCHMARK_MAIN();
