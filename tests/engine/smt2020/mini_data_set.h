// A data set of four tool groups and one route of five steps, in the published files' format,
// using each feature once: batching, a cascading tool with setups and minimum runs, a waiting
// place, dedication, a time limit, rework, sampling, calendars by time and by wafers, an
// area-wide breakdown calendar and transport. Tests change single fields and see what the
// readers say.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace corvex::smt2020 {

// File name to text.
using DataSetFiles = std::map<std::string, std::string>;

// Builds a complete data set in memory as a map from file name to tab-separated text, and puts it
// on disk for readers that take a folder. A test takes the map from miniDataSet, may alter it with
// setField, and passes it to a DataSetFolder, whose path goes to the reader. The folder disappears
// with that object, so the object has to live until the reading is done. Both tsv and setField
// rely on the same layout: a header line first, fields parted by tabs, and a line feed after each
// line.
inline std::string tsv(const std::vector<std::vector<std::string>>& lines) {
    std::string text;
    for (const auto& fields : lines) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i ? "\t" : "") + fields[i];
        text += '\n';
    }
    return text;
}

// The files refer to one another by name: order.txt and WIP.txt name a PART, part.txt leads from
// it to a route file and ROUTE, the route's STNFAM leads to tool.txt.1l, and attach.txt ties
// calendars to tools. Renaming something in one file means renaming it in the others.
inline DataSetFiles miniDataSet() {
    DataSetFiles files;
    // Delay_1 has a different STN, Delay1, so a reader that takes the wrong column for the name
    // shows up. It is also the only group located in Delay instead of Fab.
    files["tool.txt.1l"] = tsv({
        {"STNFAM", "STN", "RULE", "FWLRANK", "WAKERESRANK", "BATCHCRITF", "BATCHPER", "LTIME",
         "LTUNITS", "ULTIME", "ULTUNITS", "STNCAP", "STNQTY", "STNGRP", "STNFAMSTEP_ACTLIST",
         "STNFAMLOC", "PRERULERWL", "SETUPGRP"},
        {"Furnace_1", "Furnace_1", "rule_HotLotFIRST", "rank_HP;rank_CR", "", "crit_sameroutestep",
         "piece", "1.0", "min", "1.0", "min", "", "3.0", "Diffusion", "", "Fab", "no", ""},
        {"Implant_1", "Implant_1", "rule_LSSU", "rank_HP;rank_RSETUP;rank_FIFO",
         "wake_LeastSetupTime", "", "", "1.0", "min", "1.0", "min", "2.0", "2.0", "Implant", "",
         "Fab", "no", "Gas"},
        {"Implant_2", "Implant_2", "rule_HotLotFIRST", "rank_HP", "", "", "", "1.0", "min", "1.0",
         "min", "", "1.0", "Implant", "", "Fab", "no", ""},
        {"Delay_1", "Delay1", "rule_HotLotFIRST", "rank_HP", "", "", "", "0.0", "min", "0.0", "min",
         "", "50.0", "Delay_1", "", "Delay", "no", ""},
    });
    const std::vector<std::string> route_header = {
        "ROUTE",         "STEP",         "DESC",         "STNFAM",   "PDIST",   "PTIME",
        "PTIME2",        "PTUNITS",      "PTPER",        "BATCHMN",  "BATCHMX", "SETUP",
        "WHEN",          "STIME",        "STUNITS",      "SVESTN",   "FORSTEP", "BatchInterval",
        "BatchIntUnits", "PartInterval", "PartIntUnits", "RWKSTEP",  "REWORK",  "RWKTYPE",
        "StepPercent",   "STEP_CQT",     "CQT",          "CQTUNITS", "IGNORE"};
    // Lays the named fields out in header order, so a step lists only what it uses. Looking up an
    // absent column inserts an empty string, which is why the map is taken by value; a key that is
    // not in the header is silently dropped.
    auto step = [&](std::map<std::string, std::string> fields) {
        std::vector<std::string> line;
        for (const std::string& column : route_header)
            line.push_back(fields[column]);
        return line;
    };
    // Steps point at each other by number: step 2 names 4 in FORSTEP and 3 in STEP_CQT, and step 4
    // names 2 in RWKSTEP, so renumbering must carry these along. Step 1's batch of 50 to 100
    // pieces means two to four lots of 25.
    files["route_1.txt"] = tsv({
        route_header,
        step({{"ROUTE", "r_1"},
              {"STEP", "1"},
              {"DESC", "oxide"},
              {"STNFAM", "Furnace_1"},
              {"PDIST", "uniform"},
              {"PTIME", "100"},
              {"PTIME2", "5"},
              {"PTUNITS", "min"},
              {"PTPER", "per_batch"},
              {"BATCHMN", "50"},
              {"BATCHMX", "100"}}),
        step({{"ROUTE", "r_1"},
              {"STEP", "2"},
              {"DESC", "implant"},
              {"STNFAM", "Implant_1"},
              {"PDIST", "uniform"},
              {"PTIME", "2"},
              {"PTIME2", "0.1"},
              {"PTUNITS", "min"},
              {"PTPER", "per_piece"},
              {"SETUP", "SU_1"},
              {"WHEN", "need"},
              {"SVESTN", "yes"},
              {"FORSTEP", "4"},
              {"PartInterval", "1.5"},
              {"PartIntUnits", "min"},
              {"STEP_CQT", "3"},
              {"CQT", "2"},
              {"CQTUNITS", "hr"}}),
        step({{"ROUTE", "r_1"},
              {"STEP", "3"},
              {"DESC", "wait"},
              {"STNFAM", "Delay_1"},
              {"PDIST", "constant"},
              {"PTIME", "60"},
              {"PTUNITS", "min"},
              {"PTPER", "per_lot"}}),
        step({{"ROUTE", "r_1"},
              {"STEP", "4"},
              {"DESC", "implant again"},
              {"STNFAM", "Implant_1"},
              {"PDIST", "uniform"},
              {"PTIME", "30"},
              {"PTIME2", "1.5"},
              {"PTUNITS", "min"},
              {"PTPER", "per_lot"},
              {"SETUP", "SU_2"},
              {"WHEN", "need"},
              {"STIME", "10"},
              {"STUNITS", "min"},
              {"BatchInterval", "20"},
              {"BatchIntUnits", "min"},
              {"RWKSTEP", "2"},
              {"REWORK", "5"},
              {"RWKTYPE", "lot"},
              {"StepPercent", "50"}}),
        step({{"ROUTE", "r_1"},
              {"STEP", "5"},
              {"DESC", "measure"},
              {"STNFAM", "Implant_2"},
              {"PDIST", "constant"},
              {"PTIME", "10"},
              {"PTUNITS", "min"},
              {"PTPER", "per_lot"}}),
    });
    files["part.txt"] = tsv({{"PARTGRP", "PARTFAM", "PART", "ROUTEFILE", "ROUTE"},
                             {"Saleable", "product_1", "part_1", "route_1.txt", "r_1"}});
    // HotLot_1 differs by its PRIOR of 20, as HOTLOT says no on both lines. Lot_1 is due 10.5 days
    // after its start, HotLot_1 after 2 days and 17.5 hours.
    files["order.txt"] = tsv({
        {"LOT", "PART", "PRIOR", "PIECES", "START", "RDIST", "REPEAT", "RUNITS", "RPT#",
         "LOTSPERRPT", "DUE", "ORDER", "HOTLOT"},
        {"Lot_1", "part_1", "10", "25", "01/01/18 00:00:00", "constant", "120", "min", "1000", "1",
         "01/11/18 12:00:00", "O_Lot_1", "no"},
        {"HotLot_1", "part_1", "20", "25", "01/02/18 06:30:00", "constant", "1", "day", "10", "2",
         "01/05/18 00:00:00", "O_HotLot_1", "no"},
    });
    // This lot is already under way, with step 3, the waiting place, as its current step.
    files["WIP.txt"] = tsv({
        {"LOT", "PART", "PRIOR", "PIECES", "START", "CURSTEP", "DUE", "ORDER", "HOTLOT", "TRACE"},
        {"Init_1", "part_1", "10", "25", "01/01/18 00:00:00", "3", "01/03/18 00:00:00",
         "O_Init_WIP", "", ""},
    });
    // Setups are directional: there is a line from SU_1 to SU_2 but none back, and the empty
    // CURSETUP stands on the line that leads to SU_1. The 12 minutes here differ from the STIME of
    // 10 on route step 4, so the two sources can be told apart.
    files["setup.txt"] = tsv({{"CURSETUP", "NEWSETUP", "STIME", "STUNITS", "IGNORE"},
                              {"", "SU_1", "30", "min", "Implant_1"},
                              {"SU_1", "SU_2", "12", "min", "Implant_1"}});
    // Only SU_1 carries the group Gas, the one Implant_1 has in the tool file; SU_2 has a minimum
    // run but no group.
    files["setupgrp.txt"] = tsv({{"SETUPGRP", "SETUP", "MINRUN", "IGNORE"},
                                 {"Gas", "SU_1", "5", "Implant_1"},
                                 {"", "SU_2", "7", "Implant_1"}});
    // 10080 minutes are seven days.
    files["downcal.txt"] = tsv({{"DOWNCALNAME", "DOWNCALTYPE", "MTTFDIST", "MTTF", "MTTFUNITS",
                                 "MTTRDIST", "MTTR", "MTTRUNITS", "IGNORE"},
                                {"BREAK_Implant", "mttf_by_cal", "exponential", "10080", "min",
                                 "exponential", "600", "min", "Implant"}});
    // One calendar counts time and the other pieces: 2000 pieces are 80 lots of 25.
    files["pmcal.txt"] = tsv(
        {{"PMCALNAME", "PMCALTYPE", "MTBPM", "MTBPMUNITS", "MTTRDIST", "MTTR", "MTTR2", "MTTRUNITS",
          "IGNORE"},
         {"Furnace_1_MN", "mtbpm_by_cal", "30", "day", "uniform", "24", "4.8", "hr", "Diffusion"},
         {"Implant_1_WK", "mtbpm_by_pieces", "2000", "pieces", "uniform", "8", "1.6", "hr",
          "Implant"}});
    // RESTYPE decides which tool column RESNAME refers to: stngrp Implant covers both Implant_1
    // and Implant_2, while stnfam names a single group. The first furnace maintenance comes at
    // 29.5 days, unlike the calendar's interval of 30.
    files["attach.txt"] = tsv({
        {"CALNAME", "CALTYPE", "RESTYPE", "RESNAME", "FOADIST", "FOA", "FOAUNITS"},
        {"BREAK_Implant", "down", "stngrp", "Implant", "exponential", "10080", "min"},
        {"Furnace_1_MN", "pm", "stnfam", "Furnace_1", "constant", "29.5", "day"},
        {"Implant_1_WK", "pm", "stnfam", "Implant_1", "constant", "2000", ""},
    });
    // Only moves within Fab are listed, so nothing is given for going to or from Delay.
    files["fromto.txt"] = tsv({{"FROMLOC", "TOLOC", "DDIST", "DTIME", "DTIME2", "DUNITS"},
                               {"Fab", "Fab", "uniform", "7.5", "2.5", "min"}});
    return files;
}

// Sets the field under `column` on line `line` (from 1) of a file's text.
inline void setField(std::string& text, int line, const std::string& column,
                     const std::string& value) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::vector<std::string> fields;
        std::size_t begin = 0;
        // Splits with find instead of getline, which would lose an empty field after the last tab.
        for (std::size_t tab; (tab = l.find('\t', begin)) != std::string::npos; begin = tab + 1)
            fields.push_back(l.substr(begin, tab - begin));
        fields.push_back(l.substr(begin));
        lines.push_back(fields);
    }
    // An empty text throws here, as does a line number outside the text further down.
    const auto& header = lines.at(0);
    const auto at =
        static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin());
    // ASSERT only returns from this function, which has to be void for that reason. The text is
    // left unchanged and the calling test carries on with the failure recorded.
    ASSERT_LT(at, header.size()) << "no column " << column;
    auto& fields = lines.at(static_cast<std::size_t>(line - 1));
    // A line shorter than the header is padded with empty fields up to the column: with 3 fields
    // and the column at index 5 it grows to 6.
    fields.resize(std::max(fields.size(), at + 1));
    fields[at] = value;
    text = tsv(lines);
}

// The files in a fresh folder of the test's own, removed with it.
class DataSetFolder {
public:
    explicit DataSetFolder(const DataSetFiles& files)
        : path_(std::filesystem::path(testing::TempDir()) / uniqueName()) {
        // A run that was broken off may have left a folder of the same name, whose stale files
        // would mix with the new ones.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        // Written in binary so that line endings reach the reader exactly as the text has them.
        for (const auto& [name, text] : files)
            std::ofstream(path_ / name, std::ios::binary) << text;
    }
    ~DataSetFolder() {
        // The overload with an error code does not throw on a file system error; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would share the path, and the first of the two to go would delete the folder under
    // the other.
    DataSetFolder(const DataSetFolder&) = delete;
    DataSetFolder& operator=(const DataSetFolder&) = delete;

    std::string path() const { return path_.string(); }

private:
    // The counter separates several folders within one test program and the test's name separates
    // programs that run different tests side by side. It needs a running test, since
    // current_test_info() is null outside one.
    static std::string uniqueName() {
        static int count = 0;
        std::string name = std::string("smt2020_") + std::to_string(++count) + "_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterised tests contain slashes, which would otherwise turn into nested
        // folders.
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    }
    std::filesystem::path path_;
};

} // namespace corvex::smt2020
