// A run's CSV tables read back by column, and its traces checked against them: per toolset the
// step rows are its lots processed, and the state intervals in the window its shares.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvex_test {

// A table as columns of text by name, records in order; quoted fields kept whole.
using Table = std::map<std::string, std::vector<std::string>>;
inline Table readTable(const std::string& text) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            records.back().emplace_back();
        else if (c == '\n' && !quoted)
            records.emplace_back(1);
        else
            records.back().back() += c;
    }
    records.pop_back(); // after the last line end
    Table table;
    for (const std::string& column : records.at(0))
        table[column];
    for (std::size_t r = 1; r < records.size(); ++r) {
        EXPECT_EQ(records[r].size(), records[0].size()) << "record " << r;
        for (std::size_t c = 0; c < records[0].size() && c < records[r].size(); ++c)
            table[records[0][c]].push_back(records[r][c]);
    }
    return table;
}

inline double num(const std::string& text) {
    return std::stod(text);
}

// The traces of a run traced over its whole window (from the warm-up's end, `window` minutes
// long) against its toolsets table: the tool counts must not have changed.
inline void expectTracesMatchToolsets(const Table& toolsets, const Table& steps,
                                      const Table& states, double window) {
    std::map<std::string, int64_t> step_rows;
    for (const std::string& name : steps.at("name"))
        ++step_rows[name];
    std::map<std::string, std::map<std::string, double>> minutes; // by toolset and state
    const auto& names = states.at("name");
    for (std::size_t i = 0; i < names.size(); ++i)
        minutes[names[i]][states.at("state")[i]] +=
            num(states.at("end_min")[i]) - num(states.at("start_min")[i]);

    const struct {
        const char* state;
        const char* column;
    } shares[] = {{"busy", "busy_pct"},
                  {"setup", "setup_pct"},
                  {"down", "down_pct"},
                  {"maintenance", "maintenance_pct"},
                  {"idle", "idle_pct"}};
    for (std::size_t t = 0; t < toolsets.at("name").size(); ++t) {
        const std::string& name = toolsets.at("name")[t];
        SCOPED_TRACE(name);
        EXPECT_EQ(step_rows[name], std::stoll(toolsets.at("lots_processed")[t]));
        const double capacity = num(toolsets.at("tools")[t]) * window;
        for (const auto& s : shares) {
            const std::string& share = toolsets.at(s.column)[t];
            EXPECT_NEAR(100 * minutes[name][s.state] / capacity, share.empty() ? 0 : num(share),
                        0.006)
                << s.state;
        }
    }
}

} // namespace corvex_test
