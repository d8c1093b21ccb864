// part.txt, order.txt and WIP.txt.
#include "models/common/limits.h"
#include "testbed_readers.h"

#include <cmath>

namespace corvex::smt2020 {
namespace {

constexpr int32_t kMaxReleases = 1000000000;
constexpr int32_t kMaxLotsPerRelease = 1000;

// The testbed's three classes of lot, each a slot of every queue: regular, hot, super hot.
int32_t priorityOf(const TableRow& row, int column) {
    return row.choice<int32_t>(column, {{"10", 10}, {"20", 20}, {"30", 30}});
}

// Days from 2000-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysSince2000(int year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year.
    const int y = year - (month <= 2 ? 1 : 0);
    // The calendar repeats every 400 years, which are 146097 days. Plain division is enough here
    // because the years passed in are 2000 to 2099, never negative.
    const int era = y / 400;
    const int year_of_era = y - era * 400;
    // Days since 1 March, with March as month 0. The fraction yields the uneven month lengths:
    // April gives 155 / 5 = 31, May 308 / 5 = 61 after rounding down.
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // For 2000-01-01, y is 1999, era 4, year_of_era 399 and day_of_year 306, so day_of_era is
    // 146037; 4 * 146097 + 146037 - 730425 = 0.
    return int64_t{era} * 146097 + day_of_era - 730425; // 0000-03-01 to 2000-01-01
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "MM/DD/YY HH:MM:SS", the years 2000 to 2099, as ticks since 2000-01-01 00:00:00.
Ticks dateTicks(const TableRow& row, int column) {
    const std::string_view text = row.required(column);
    constexpr std::string_view kPattern = "00/00/00 00:00:00";
    // A '0' in the pattern stands for any digit, and other characters must match exactly. The
    // length is compared first, so the loop cannot run past the end of the pattern.
    bool shaped = text.size() == kPattern.size();
    for (std::size_t i = 0; shaped && i < text.size(); ++i)
        shaped = kPattern[i] == '0' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kPattern[i];
    if (!shaped)
        row.fail(column, TableRow::quoted(text) + " is not a date MM/DD/YY HH:MM:SS");
    // Reads two digits without a check of its own, so it may be used only after the shape test.
    auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int month = two(0), day = two(3), year = 2000 + two(6);
    const int hour = two(9), minute = two(12), second = two(15);
    constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be tested before it picks an entry of kDaysInMonth. 02/29/00 passes, as 2000
    // is a leap year, while 02/29/01 is refused; second 60 is refused too.
    const bool valid = month >= 1 && month <= 12 && day >= 1 &&
                       day <= kDaysInMonth[month - 1] + (month == 2 && isLeap(year) ? 1 : 0) &&
                       hour < 24 && minute < 60 && second < 60;
    if (!valid)
        row.fail(column, TableRow::quoted(text) + " is no date and time of day");
    // Whole minutes are converted in integers and stay exact; only the seconds are rounded to the
    // nearest tick.
    const int64_t minutes = (daysSince2000(year, month, day) * 24 + hour) * 60 + minute;
    return minutes * kTicksPerMinute + std::llround(second * kTicksPerMinute / 60.0);
}

bool hotLot(const TableRow& row, int column) {
    return row.choice<bool>(column, {{"", false}, {"no", false}, {"yes", true}});
}

} // namespace

// Notes which file and route each part names, but does not set the part's route index. That index
// must be filled in before readWip is called, which uses it to find the route.
std::vector<PartEntry> readParts(std::string_view text, const std::string& file) {
    enum { kGroup, kProduct, kPart, kRouteFile, kRoute };
    const Table table(text, file, {"PARTGRP", "PARTFAM", "PART", "ROUTEFILE", "ROUTE"});
    if (table.size() == 0)
        table.fail(2, "no parts");
    std::vector<PartEntry> parts;
    NameIndex names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        PartEntry entry;
        entry.line = row.line();
        entry.route_file_column = table.headerPosition(kRouteFile);
        entry.route_column = table.headerPosition(kRoute);
        entry.part.name = row.newName(kPart, names, static_cast<int32_t>(i));
        entry.part.product = std::string(row.required(kProduct));
        entry.part.group = std::string(row.text(kGroup));
        entry.route_file = std::string(row.required(kRouteFile));
        // Read from the data set's own folder and nowhere else.
        if (entry.route_file.find_first_of("/\\:") != std::string::npos ||
            entry.route_file == "." || entry.route_file == "..")
            row.fail(kRouteFile, TableRow::quoted(entry.route_file) +
                                     " is not a plain file name in the data set's folder");
        entry.route_name = std::string(row.required(kRoute));
        parts.push_back(std::move(entry));
    }
    return parts;
}

// Reads the release plan. Lot names need not differ between rows here, unlike in readWip; the part
// is stored as an index into parts.
std::vector<Order> readOrders(std::string_view text, const std::string& file,
                              const std::vector<Part>& parts) {
    enum {
        kLot,
        kPart,
        kPriority,
        kWafers,
        kStart,
        kIntervalKind,
        kInterval,
        kIntervalUnits,
        kRepeats,
        kLotsPerRelease,
        kDue,
        kOrder,
        kHot
    };
    const Table table(text, file,
                      {"LOT", "PART", "PRIOR", "PIECES", "START", "RDIST", "REPEAT", "RUNITS",
                       "RPT#", "LOTSPERRPT", "DUE", "ORDER", "HOTLOT"});
    const NameIndex part_index = indexByName(parts);
    std::vector<Order> orders;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        Order o;
        o.lot_name = std::string(row.required(kLot));
        o.order_name = std::string(row.text(kOrder));
        o.part = row.lookup(kPart, part_index, "part of part.txt");
        o.priority = priorityOf(row, kPriority);
        o.wafers = row.whole(kWafers, 1, kMaxWafers);
        o.start = dateTicks(row, kStart);
        row.choice<int>(kIntervalKind, {{"constant", 0}});
        o.interval = row.duration(kInterval, kIntervalUnits);
        o.repeats = row.whole(kRepeats, 1, kMaxReleases);
        // A single release never uses the interval, so 0 is accepted there. For repeating orders
        // waferRates divides by it.
        if (o.repeats > 1 && o.interval < kTicksPerMinute)
            row.fail(kInterval, "must be at least 1 minute when an order repeats");
        o.lots_per_release = row.whole(kLotsPerRelease, 1, kMaxLotsPerRelease);
        o.due = dateTicks(row, kDue);
        // A due date equal to the start passes.
        if (o.due < o.start)
            row.fail(kDue, "lies before the order's START");
        o.hot = hotLot(row, kHot);
        orders.push_back(std::move(o));
    }
    return orders;
}

// Needs the routes loaded and every part's route index set, as the valid range of CURSTEP depends
// on the route of the lot's own part.
std::vector<WipLot> readWip(std::string_view text, const std::string& file,
                            const std::vector<Part>& parts, const std::vector<Route>& routes) {
    enum { kLot, kPart, kPriority, kWafers, kStart, kStep, kDue, kOrder, kHot };
    const Table table(
        text, file,
        {"LOT", "PART", "PRIOR", "PIECES", "START", "CURSTEP", "DUE", "ORDER", "HOTLOT"});
    const NameIndex part_index = indexByName(parts);
    std::vector<WipLot> lots;
    NameIndex names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        WipLot lot;
        lot.name = row.newName(kLot, names, static_cast<int32_t>(i));
        lot.order_name = std::string(row.text(kOrder));
        lot.part = row.lookup(kPart, part_index, "part of part.txt");
        lot.priority = priorityOf(row, kPriority);
        lot.wafers = row.whole(kWafers, 1, kMaxWafers);
        lot.start = dateTicks(row, kStart);
        const Part& part = parts[static_cast<std::size_t>(lot.part)];
        const Route& route = routes[static_cast<std::size_t>(part.route)];
        // The file counts steps from 1, the program from 0: CURSTEP 5 becomes step 4. readRoute
        // refuses a route without steps, so the range holds at least one number.
        lot.step = row.whole(kStep, 1, static_cast<int32_t>(route.steps.size())) - 1;
        lot.due = dateTicks(row, kDue);
        lot.hot = hotLot(row, kHot);
        lots.push_back(std::move(lot));
    }
    return lots;
}

} // namespace corvex::smt2020
