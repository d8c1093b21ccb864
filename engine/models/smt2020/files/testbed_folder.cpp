// A whole data set folder, read in the order in which its files refer to each other.
#include "testbed_readers.h"

#include <algorithm>
#include <filesystem>

namespace corvex::smt2020 {
namespace {

namespace fs = std::filesystem;

std::string folderName(const std::string& folder) {
    fs::path path = fs::path(folder).lexically_normal();
    // A trailing separator leaves an empty filename: "data/set/" goes to its parent path
    // "data/set" and yields "set".
    if (path.filename().empty())
        path = path.parent_path();
    return path.filename().string();
}

// Parts, and the routes their lines name, each route file read once.
void readPartsAndRoutes(const std::string& folder, Testbed& testbed) {
    const std::string part_file = "part.txt";
    const auto entries =
        readParts(readTestbedFile((fs::path(folder) / part_file).string(), part_file), part_file);
    NameIndex route_files;
    for (const PartEntry& entry : entries) {
        const std::string where = part_file + " line " + std::to_string(entry.line) + " column ";
        // The index is the one the route will get from push_back below. When a second part names
        // the same file, emplace adds nothing and `it` leads to the route already read.
        auto [it, added] =
            route_files.emplace(entry.route_file, static_cast<int32_t>(testbed.routes.size()));
        if (added) {
            const fs::path path = fs::path(folder) / entry.route_file;
            std::error_code ec;
            // Anything else in its place is refused by what it is, as every file of the set.
            if (!fs::exists(fs::symlink_status(path, ec)))
                throw TestbedError(where + std::to_string(entry.route_file_column) +
                                   " (ROUTEFILE): " + entry.route_file +
                                   " is not in the data set's folder");
            testbed.routes.push_back(readRoute(readTestbedFile(path.string(), entry.route_file),
                                               entry.route_file, testbed.tool_groups));
        }
        // Taken only after push_back, which may reallocate the vector and would invalidate an
        // earlier reference.
        const Route& route = testbed.routes[static_cast<std::size_t>(it->second)];
        // Runs for every part, including those that share a route already read.
        if (route.name != entry.route_name)
            throw TestbedError(where + std::to_string(entry.route_column) + " (ROUTE): '" +
                               entry.route_name + "', but " + entry.route_file + " holds route '" +
                               route.name + "'");
        Part part = entry.part;
        part.route = it->second;
        testbed.parts.push_back(std::move(part));
    }
}

// Time 0 of a run is the earliest start of an order or a WIP lot, on a whole minute.
void moveTimeZero(Testbed& testbed) {
    Ticks earliest = kNever;
    for (const Order& o : testbed.orders)
        earliest = std::min(earliest, o.start);
    for (const WipLot& lot : testbed.wip)
        earliest = std::min(earliest, lot.start);
    // Without orders and WIP lots there is nothing to shift, and epoch_minute stays 0.
    if (earliest == kNever)
        return;
    // Integer division drops the part of a minute: with the earliest start at minute 100.5, time 0
    // is minute 100 and that start becomes half a minute.
    testbed.epoch_minute = earliest / kTicksPerMinute;
    const Ticks shift = testbed.epoch_minute * kTicksPerMinute;
    for (Order& o : testbed.orders) {
        o.start -= shift;
        // Start and due move by the same amount, so the time allowed between them is unchanged.
        o.due -= shift;
    }
    for (WipLot& lot : testbed.wip) {
        lot.start -= shift;
        lot.due -= shift;
    }
}

} // namespace

// The order of the calls matters: each reader takes the lists it resolves names against as
// arguments, and these must be filled by then.
Testbed readTestbed(const std::string& folder) {
    auto read = [&](const std::string& name) {
        return readTestbedFile((fs::path(folder) / name).string(), name);
    };
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a path that cannot be examined
    // also ends in a TestbedError.
    if (!fs::is_directory(folder, ec))
        throw TestbedError(folder + ": no such folder");
    Testbed t;
    t.name = folderName(folder);
    t.setup_changes = readSetupChanges(read("setup.txt"), "setup.txt");
    t.setup_groups = readSetupGroups(read("setupgrp.txt"), "setupgrp.txt");
    t.tool_groups = readToolGroups(read("tool.txt.1l"), "tool.txt.1l", t.setup_groups);
    readPartsAndRoutes(folder, t);
    t.orders = readOrders(read("order.txt"), "order.txt", t.parts);
    t.wip = readWip(read("WIP.txt"), "WIP.txt", t.parts, t.routes);
    // Needs both orders and WIP lots, as the minimum is taken over the two together; moving it
    // before readWip would leave the lots' times unshifted.
    moveTimeZero(t);
    t.down_calendars = readDownCalendars(read("downcal.txt"), "downcal.txt");
    t.pm_calendars = readPmCalendars(read("pmcal.txt"), "pmcal.txt");
    // Comes after both calendar lists and the tool groups because an attachment stores indices
    // into them.
    t.attachments = readAttachments(read("attach.txt"), "attach.txt", t.tool_groups,
                                    t.down_calendars, t.pm_calendars);
    t.transports = readTransports(read("fromto.txt"), "fromto.txt", t.tool_groups);
    return t;
}

} // namespace corvex::smt2020
