// A small fab for the plug-in's tests: toolsets with their three queues, run sheets, a lot
// table, and helpers to build and read queues.
#pragma once

#include "tesmarin.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

struct TestFab {
    // Fixed size: the plug-in keeps the queues' addresses.
    explicit TestFab(std::size_t toolsets = 8) : queues(toolsets) {}

    std::vector<std::array<lot_queue, 3>> queues;
    lot_table lots;
    run_sheet_array sheets;
    run_sheet_index index;

    // Adds a run sheet whose step k is performed by toolsets[k]; returns its position.
    int32_t addRunSheet(int32_t number, std::initializer_list<int32_t> toolsets) {
        run_sheet sheet{};
        int32_t k = 0;
        for (int32_t toolset : toolsets)
            sheet.steps[k++].toolset = toolset;
        sheets.push_back(sheet);
        const auto position = static_cast<int32_t>(sheets.size() - 1);
        index[number] = position;
        return position;
    }

    void addLot(int32_t id, int32_t attribute, int32_t entry_time, int32_t route_length = 1) {
        lot_data data;
        data.attribute = attribute;
        data.queue_entry_time = entry_time;
        data.route_length = route_length;
        lots[id] = data;
    }

    // Puts n anonymous lots into a toolset's queue.
    void fill(int32_t toolset, int32_t slot, std::size_t n) {
        auto& queue =
            queues.at(static_cast<std::size_t>(toolset)).at(static_cast<std::size_t>(slot));
        for (std::size_t i = 0; i < n; ++i)
            queue.push_back(lot_type{});
    }
};

inline lot_type lot(int32_t id, int32_t run_sheet_no = 0, int32_t step = 0) {
    lot_type x{};
    x.lot_id = id;
    x.run_sheet_no = run_sheet_no;
    x.step = step;
    return x;
}

inline lot_queue queueOf(std::initializer_list<lot_type> lots) {
    return lot_queue(lots);
}

inline std::vector<int32_t> ids(const lot_queue& queue) {
    std::vector<int32_t> result;
    for (const lot_type& x : queue)
        result.push_back(x.lot_id);
    return result;
}
