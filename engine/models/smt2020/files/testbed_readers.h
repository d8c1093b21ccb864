// One reader per testbed file format. Each takes the file's whole text, so it is tested and
// fuzzed without files, and throws TestbedError naming the file, the line and the column.
// References to other files are resolved against what was read before them, in the order
// readTestbed() reads: setup groups, tools, routes, parts, orders and WIP, calendars.
#pragma once

#include "table_file.h"
#include "testbed.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvex::smt2020 {

std::vector<SetupChange> readSetupChanges(std::string_view text, const std::string& file);
std::vector<SetupGroup> readSetupGroups(std::string_view text, const std::string& file);
std::vector<ToolGroup> readToolGroups(std::string_view text, const std::string& file,
                                      const std::vector<SetupGroup>& setup_groups);
// A route file; `name` and `file` of the result are filled.
Route readRoute(std::string_view text, const std::string& file,
                const std::vector<ToolGroup>& tool_groups);

// part.txt names the route files; `route` of each part is left for the caller to fill.
struct PartEntry {
    Part part;
    std::string route_file;
    std::string route_name;
    int line = 0;
    int route_file_column = 0; // as in error texts, from 1
    int route_column = 0;
};
std::vector<PartEntry> readParts(std::string_view text, const std::string& file);
// Times of orders and WIP lots are minutes since 2000-01-01 (as ticks) until readTestbed()
// moves time 0 to the earliest start.
std::vector<Order> readOrders(std::string_view text, const std::string& file,
                              const std::vector<Part>& parts);
std::vector<WipLot> readWip(std::string_view text, const std::string& file,
                            const std::vector<Part>& parts, const std::vector<Route>& routes);

std::vector<DownCalendar> readDownCalendars(std::string_view text, const std::string& file);
std::vector<PmCalendar> readPmCalendars(std::string_view text, const std::string& file);
std::vector<Attachment> readAttachments(std::string_view text, const std::string& file,
                                        const std::vector<ToolGroup>& tool_groups,
                                        const std::vector<DownCalendar>& down_calendars,
                                        const std::vector<PmCalendar>& pm_calendars);
std::vector<Transport> readTransports(std::string_view text, const std::string& file,
                                      const std::vector<ToolGroup>& tool_groups);

// Reads a data set folder (tool.txt.1l, part.txt and its route files, order.txt, WIP.txt,
// setup.txt, setupgrp.txt, downcal.txt, pmcal.txt, attach.txt, fromto.txt). Error texts name
// the files without the folder.
Testbed readTestbed(const std::string& folder);

// Index of every element by its `name`.
template <typename T> NameIndex indexByName(const std::vector<T>& items) {
    NameIndex index;
    for (std::size_t i = 0; i < items.size(); ++i)
        index.emplace(items[i].name, static_cast<int32_t>(i));
    return index;
}

} // namespace corvex::smt2020
