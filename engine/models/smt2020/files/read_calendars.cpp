// downcal.txt, pmcal.txt, attach.txt and fromto.txt.
#include "testbed_readers.h"

namespace corvex::smt2020 {
namespace {

// Upper bound for wafer counts read here, low enough to fit an int32_t.
constexpr int32_t kMaxWaferCount = 1000000000;

// Downtime that never ends, or comes back at once, is a mistake, not a calendar.
void requirePositive(const TableRow& row, int column, const TimeSpec& times) {
    if (times.mean <= 0)
        row.fail(column, "must be above 0");
}

} // namespace

// Gives one calendar per row, in file order, so a row's number is also the calendar's index. The
// enum values are positions in the column list handed to Table; the two must be changed together.
std::vector<DownCalendar> readDownCalendars(std::string_view text, const std::string& file) {
    enum { kName, kType, kFailKind, kFail, kFailUnits, kRepairKind, kRepair, kRepairUnits };
    const Table table(text, file,
                      {"DOWNCALNAME", "DOWNCALTYPE", "MTTFDIST", "MTTF", "MTTFUNITS", "MTTRDIST",
                       "MTTR", "MTTRUNITS"});
    std::vector<DownCalendar> calendars;
    NameIndex names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        DownCalendar c;
        c.name = row.newName(kName, names, static_cast<int32_t>(i));
        // The result is dropped: the call is there to check the type, as this reader handles a
        // single one.
        row.choice<int>(kType, {{"mttf_by_cal", 0}});
        // The -1 stands where the pm calendars pass kSpread; this table has no column for a second
        // figure.
        c.time_to_failure = row.timeSpec(kFailKind, kFail, -1, kFailUnits);
        c.time_to_repair = row.timeSpec(kRepairKind, kRepair, -1, kRepairUnits);
        // downtimeByArea later divides by the sum of both means, so neither may be 0.
        requirePositive(row, kFail, c.time_to_failure);
        requirePositive(row, kRepair, c.time_to_repair);
        calendars.push_back(std::move(c));
    }
    return calendars;
}

// Reads MTBPM in one of two ways, as a length of time or as a number of wafers, depending on
// PMCALTYPE. The type must therefore be read before the interval.
std::vector<PmCalendar> readPmCalendars(std::string_view text, const std::string& file) {
    enum { kName, kType, kInterval, kIntervalUnits, kKind, kDuration, kSpread, kUnits };
    const Table table(text, file,
                      {"PMCALNAME", "PMCALTYPE", "MTBPM", "MTBPMUNITS", "MTTRDIST", "MTTR", "MTTR2",
                       "MTTRUNITS"});
    std::vector<PmCalendar> calendars;
    NameIndex names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        PmCalendar c;
        c.name = row.newName(kName, names, static_cast<int32_t>(i));
        c.by_wafers = row.choice<bool>(kType, {{"mtbpm_by_cal", false}, {"mtbpm_by_pieces", true}});
        // Just one of interval_wafers and interval is filled, and by_wafers tells which. Both are
        // kept above 0, since downtimeByArea divides by the one in use.
        if (c.by_wafers) {
            row.choice<int>(kIntervalUnits, {{"pieces", 0}});
            c.interval_wafers = row.whole(kInterval, 1, kMaxWaferCount);
        } else {
            c.interval = row.duration(kInterval, kIntervalUnits);
            if (c.interval <= 0)
                row.fail(kInterval, "must be above 0");
        }
        c.duration = row.timeSpec(kKind, kDuration, kSpread, kUnits);
        requirePositive(row, kDuration, c.duration);
        calendars.push_back(std::move(c));
    }
    return calendars;
}

// Replaces the names in each row by indices into the three lists given, so those must be read
// first and keep their order afterwards.
std::vector<Attachment> readAttachments(std::string_view text, const std::string& file,
                                        const std::vector<ToolGroup>& tool_groups,
                                        const std::vector<DownCalendar>& down_calendars,
                                        const std::vector<PmCalendar>& pm_calendars) {
    enum { kCalendar, kCalendarType, kResourceType, kResource, kFirstKind, kFirst, kFirstUnits };
    const Table table(text, file,
                      {"CALNAME", "CALTYPE", "RESTYPE", "RESNAME", "FOADIST", "FOA", "FOAUNITS"});
    const NameIndex down_index = indexByName(down_calendars);
    const NameIndex pm_index = indexByName(pm_calendars);
    const NameIndex group_index = indexByName(tool_groups);
    std::vector<Attachment> attachments;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        Attachment a;
        a.calendar =
            row.choice<Attachment::Calendar>(kCalendarType, {{"down", Attachment::Calendar::Down},
                                                             {"pm", Attachment::Calendar::Pm}});
        const bool down = a.calendar == Attachment::Calendar::Down;
        // Each kind of calendar has its own index, so calendar_index means nothing without
        // a.calendar: index 2 may be a down calendar or a pm calendar.
        a.calendar_index = row.lookup(kCalendar, down ? down_index : pm_index,
                                      down ? "calendar of downcal.txt" : "calendar of pmcal.txt");
        a.resource = std::string(row.required(kResource));
        // A stnfam row names one tool group, a stngrp row a whole area. If groups 0 and 3 lie in
        // the named area, tool_groups becomes {0, 3}, and the attachment applies to both.
        if (row.choice<bool>(kResourceType, {{"stnfam", false}, {"stngrp", true}})) {
            for (std::size_t g = 0; g < tool_groups.size(); ++g)
                if (tool_groups[g].area == a.resource)
                    a.tool_groups.push_back(static_cast<int32_t>(g));
            // The scan over areas reports nothing by itself; an empty list is the one sign that
            // the name is unknown.
            if (a.tool_groups.empty())
                row.fail(kResource, TableRow::quoted(a.resource) + " is no area (STNGRP)");
        } else {
            a.tool_groups.push_back(row.lookup(kResource, group_index, "tool group"));
        }
        // A wafer-count calendar counts its first occurrence in wafers, without a unit.
        if (!down && pm_calendars[static_cast<std::size_t>(a.calendar_index)].by_wafers) {
            row.choice<int>(kFirstKind, {{"constant", 0}});
            row.choice<int>(kFirstUnits, {{"", 0}, {"pieces", 0}});
            // Unlike the interval between occurrences, the count to the first one may be 0.
            a.first_wafers = row.whole(kFirst, 0, kMaxWaferCount);
        } else {
            a.first_time = row.timeSpec(kFirstKind, kFirst, -1, kFirstUnits);
        }
        attachments.push_back(std::move(a));
    }
    return attachments;
}

// Keeps both ends of a move as location names, not indices; meanTransportMinutes compares them as
// text.
std::vector<Transport> readTransports(std::string_view text, const std::string& file,
                                      const std::vector<ToolGroup>& tool_groups) {
    enum { kFrom, kTo, kKind, kTime, kSpread, kUnits };
    const Table table(text, file, {"FROMLOC", "TOLOC", "DDIST", "DTIME", "DTIME2", "DUNITS"});
    NameIndex locations;
    // Several tool groups may share a location, and emplace ignores the repeats. The 0 carries no
    // meaning, as only the presence of a name counts.
    for (const ToolGroup& g : tool_groups)
        locations.emplace(g.location, 0);
    std::vector<Transport> transports;
    NameIndex seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        Transport t;
        t.from = std::string(row.text(kFrom));
        t.to = std::string(row.text(kTo));
        // The two lookups are made for their check alone, so that a misspelt location is reported
        // here instead of leaving a move that matches no tool group.
        row.lookup(kFrom, locations, "location of tool.txt.1l (STNFAMLOC)");
        row.lookup(kTo, locations, "location of tool.txt.1l (STNFAMLOC)");
        // The TAB between the names keeps "a" to "bc" apart from "ab" to "c". The direction
        // counts, so A to B and B to A may both be given. A second row for the same move would go
        // unnoticed later, as meanTransportMinutes takes the first match.
        if (!seen.emplace(t.from + '\t' + t.to, 0).second)
            row.fail(kTo, "the move from " + t.from + " to " + t.to + " is given twice");
        t.time = row.timeSpec(kKind, kTime, kSpread, kUnits);
        transports.push_back(std::move(t));
    }
    return transports;
}

} // namespace corvex::smt2020
