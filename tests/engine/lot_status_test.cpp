// The lot-status file read back by the front end's rules and loaded into a fresh model.
#include "corvex5.h"
#include "fab_files.h"
#include "models/demo/fab.h"
#include "reports/report_file.h"
#include "status_log.h"
#include "wmsg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace corvex;

// One lot line as the front end's import reads it.
struct ImportedLot {
    // The members stand in the order in which importLotStatus fills them by position, so
    // reordering them would silently swap values. They take fields 2 to 8 and then field 10 of a
    // lot line; fields 1 and 9 are read but dropped. flow_x10 is the flow factor in tenths, so 2.5
    // becomes 25.
    int32_t start, priority, process, product, wafers, attribute, step, flow_x10;
};

struct ImportedFile {
    int32_t number = 0;
    std::vector<ImportedLot> lots;
};

int32_t toInt(const std::string& s) {
    // std::stoi stops at the first character it cannot use, so "12x" would give 12. Comparing the
    // characters used with the length refuses such a field, and an empty one makes stoi throw by
    // itself.
    std::size_t used = 0;
    const int value = std::stoi(s, &used);
    if (used != s.size())
        throw std::invalid_argument(s);
    return value;
}

// The import's rules: lines end at CR LF, LF or CR; line 2 holds the number; lot lines from
// line 6, skipped when they hold "ready" or "scrap"; a separator is a TAB with every following
// character below 33; every one of fields 1 to 10 is followed by one.
ImportedFile importLotStatus(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    // Empty lines are kept as entries, because the rules go by line number. CR LF counts as one
    // end: after the CR the loop steps over the LF, so "a\r\nb" gives two lines and not three.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(current);
            current.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += text[i];
        }
    }
    // A last line without a line end still counts, while a text that ends with one adds no empty
    // line.
    if (!current.empty())
        lines.push_back(current);
    ImportedFile file;
    // at() throws std::out_of_range when the text has fewer than two lines, which fails the
    // calling test instead of reading past the end.
    std::string second = lines.at(1);
    // The cast matters where char is signed: a byte above 127 would otherwise be negative and be
    // cut off as if it were a blank.
    while (!second.empty() && static_cast<unsigned char>(second.back()) < 33)
        second.pop_back();
    while (!second.empty() && static_cast<unsigned char>(second.front()) < 33)
        second.erase(0, 1);
    file.number = toInt(second);
    for (std::size_t l = 5; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        // The test comes before the fields are split, so a skipped line need not have ten fields.
        if (line.find("ready") != std::string::npos || line.find("scrap") != std::string::npos)
            continue;
        std::vector<std::string> fields;
        std::size_t pos = 0;
        // pos is the start of the current field. After the tenth field the rest of the line is not
        // looked at.
        for (int f = 0; f < 10; ++f) {
            const auto tab = line.find('\t', pos);
            if (tab == std::string::npos)
                throw std::runtime_error("field " + std::to_string(f + 1) + " lacks its TAB");
            std::string field = line.substr(pos, tab - pos);
            while (!field.empty() && static_cast<unsigned char>(field.back()) < 33)
                field.pop_back();
            fields.push_back(field);
            pos = tab;
            // The whole run of characters below 33 is one separator, so "a\t\tb\t" reads as "a"
            // and "b" with no empty field between them. A writer that left a field empty would
            // shift all later fields by one.
            while (pos < line.size() && static_cast<unsigned char>(line[pos]) < 33)
                ++pos;
        }
        const double flow = std::stod(fields[9]);
        // The flow factor is rounded to whole tenths, halves going to the even neighbour in the
        // default rounding mode: 1.25 gives 12.5 and then 12.
        file.lots.push_back({toInt(fields[1]), toInt(fields[2]), toInt(fields[3]), toInt(fields[4]),
                             toInt(fields[5]), toInt(fields[6]), toInt(fields[7]),
                             static_cast<int32_t>(std::nearbyint(flow * 10))});
    }
    return file;
}

// The output name is the stem of the reports read back below, such as fabdll.out and
// fabdll_prod3.txt. The lot-status files do not carry it and are called corvex_0.lstat,
// corvex_1.lstat and so on.
Options demoOptions() {
    Options o;
    o.lot_start_file = "lot_sequence.strt";
    o.output_name = "fabdll";
    return o;
}

// Lots per toolset, waiting or in process, by the toolset of each lot's step.
std::map<int32_t, int32_t> lotsPerToolset(const Fab& fab) {
    // Lot numbers run from 1 to lotCount() inclusive. A toolset without such lots gets no entry at
    // all, which counts when two of these maps are compared.
    std::map<int32_t, int32_t> count;
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const Lot* lot = fab.lot(n);
        if (lot->state == LotState::Waiting || lot->state == LotState::InProcess)
            ++count[lot->toolset];
    }
    return count;
}

// One fab's file is parsed, each lot line is entered into a second fab, and that fab's own file
// must then give the same lines. A field lost by the writer, the parser or enterLot shows up as a
// difference.
TEST(LotStatus, FileParsesByTheImportRulesAndRecreatesTheWip) {
    corvex_test::TempFolder out;
    auto original = Fab::create(demoOptions(), CORVEX_DEMO_DIR, out.path(), Messenger());
    original->simulate(60000);
    original->storeLot(original->lot(original->lotCount())->number); // a stored lot too
    ASSERT_TRUE(original->writeLotStatus());
    ASSERT_TRUE(original->writeLotStatus());
    const ImportedFile first = importLotStatus(out.read("corvex_0.lstat"));
    const ImportedFile second = importLotStatus(out.read("corvex_1.lstat"));
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(second.number, 1);
    ASSERT_EQ(static_cast<int32_t>(first.lots.size()), original->wip());
    for (const ImportedLot& l : first.lots)
        EXPECT_LE(l.start, 0) << "start times are relative to the moment of writing";

    corvex_test::TempFolder again;
    auto fresh = Fab::create(demoOptions(), CORVEX_DEMO_DIR, again.path(), Messenger());
    for (const ImportedLot& l : first.lots) {
        NewLot lot;
        lot.process = l.process;
        lot.product = l.product;
        lot.attribute = l.attribute;
        lot.wafers = l.wafers;
        lot.priority = l.priority;
        lot.step = l.step;
        // The fresh fab starts at time zero, so a lot that began 300 minutes before the file was
        // written is entered with a start of -300 minutes, turned into ticks.
        lot.start = minutesToTicks(l.start);
        lot.flow_factor_x10 = l.flow_x10;
        ASSERT_GT(fresh->enterLot(lot), 0);
    }
    EXPECT_EQ(fresh->wip(), original->wip());
    // The original's count leaves out the stored lot, but its line is in the file and the fresh
    // fab takes it up as an ordinary lot. One is therefore added at that lot's toolset before the
    // maps are compared.
    auto in_fab = lotsPerToolset(*original);
    in_fab[original->lot(original->lotCount())->toolset] += 1; // the stored lot waits again
    EXPECT_EQ(lotsPerToolset(*fresh), in_fab);

    // The fresh fab has not simulated yet, so the relative start times come out as they went in. A
    // simulate call before this would shift them.
    ASSERT_TRUE(fresh->writeLotStatus());
    const ImportedFile reloaded = importLotStatus(again.read("corvex_0.lstat"));
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // count of the first.
    ASSERT_EQ(reloaded.lots.size(), first.lots.size());
    for (std::size_t i = 0; i < first.lots.size(); ++i) {
        const ImportedLot& a = first.lots[i];
        const ImportedLot& b = reloaded.lots[i];
        EXPECT_EQ(std::tie(a.start, a.priority, a.process, a.product, a.wafers, a.attribute, a.step,
                           a.flow_x10),
                  std::tie(b.start, b.priority, b.process, b.product, b.wafers, b.attribute, b.step,
                           b.flow_x10))
            << "lot line " << i;
    }
}

TEST(Reports, FinalFabAndProductFilesAreWritten) {
    corvex_test::TempFolder out;
    auto fab = Fab::create(demoOptions(), CORVEX_DEMO_DIR, out.path(), Messenger());
    NewLot saved;
    saved.process = 514;
    saved.product = 3;
    // This is the lot that the "saved lots" count of 1 and the lot line checked below refer to.
    saved.save = true;
    fab->enterLot(saved);
    fab->simulate(50000);
    ASSERT_TRUE(fab->writeFinalOutput());
    ASSERT_TRUE(fab->writeFabStatus());
    ASSERT_TRUE(fab->writeProductStatus(3));
    const std::string final_output = out.read("fabdll.out");
    // The TAB and line end after each number are part of the search, so a count of 16 is not
    // mistaken for the beginning of 160.
    EXPECT_NE(final_output.find("products\t3\t\n"), std::string::npos);
    EXPECT_NE(final_output.find("toolsets\t16\t\n"), std::string::npos);
    EXPECT_NE(final_output.find("saved lots\t1\t\n"), std::string::npos);
    // The leading line end pins the match to the start of a line; 514 and 3 are the process and
    // product entered above.
    EXPECT_NE(final_output.find("\n1\t514\t3\t25\t0.0\t"), std::string::npos) << final_output;

    const std::string fab_status = out.read("fabdll.fab");
    // Skips the first line and takes three characters, so the second line must be exactly "16".
    EXPECT_EQ(fab_status.substr(fab_status.find('\n') + 1, 3), "16\n");
    const std::string product = out.read("fabdll_prod3.txt");
    EXPECT_NE(product.find("\tready\t"), std::string::npos);
}

using corvex_test::StatusLog;

// Writes past `bytes` fail with "File too large" while it lives, as on a full disk; even root
// cannot write past it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit returns EFBIG instead, so this has to come before the limit is lowered.
        saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Both settings belong to the whole process, so they must be put back before other tests write
    // files. The limit goes first, while the signal is still ignored.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_signal_);
    }
    // A copy would restore the settings a second time, possibly in the middle of another object's
    // life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*saved_signal_)(int) = nullptr;
};

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order; sorting lets the tests compare with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Reports, AFailedWriteLeavesThePreviousReportAndSaysWhy) {
    corvex_test::TempFolder out;
    StatusLog log;
    auto fab = Fab::create(demoOptions(), CORVEX_DEMO_DIR, out.path(), Messenger(log.window));
    fab->simulate(20000);
    ASSERT_TRUE(fab->writeLotStatus());
    const std::string first = out.read("corvex_0.lstat");
    // The report must be well above the 100 bytes allowed below, or the next write might fit and
    // prove nothing.
    ASSERT_GT(first.size(), 1000u);
    // Puts a known file under the name the next report will take, so that an overwritten or
    // cut-off one would be noticed.
    std::filesystem::copy_file(out.file("corvex_0.lstat"), out.file("corvex_1.lstat"));
    {
        // The inner block ends the limit before the files are read and compared.
        const FileSizeLimit limit(100);
        EXPECT_FALSE(fab->writeLotStatus());
    }
    EXPECT_EQ(out.read("corvex_1.lstat"), first);
    EXPECT_EQ(folderEntries(out.path()),
              (std::vector<std::string>{"corvex_0.lstat", "corvex_1.lstat"}))
        << "no temporary file is left behind";
    EXPECT_EQ(log.texts.back(),
              "Could not write " + out.file("corvex_1.lstat") + ": " + std::strerror(EFBIG));

    // A folder that went away after initialisation.
    corvex_test::TempFolder gone;
    auto nowhere = Fab::create(demoOptions(), CORVEX_DEMO_DIR, gone.path() + "/missing",
                               Messenger(log.window));
    EXPECT_FALSE(nowhere->writeFinalOutput());
    EXPECT_EQ(log.texts.back(),
              "Could not write " + gone.path() + "/missing/fabdll.out: " + std::strerror(ENOENT));
}

// The checksum of the files a run read, as `LC_ALL=C sha256sum FILES | sha256sum` gives it.
TEST(Reports, InputChecksumIsTheChecksumOfSha256sumsListing) {
    corvex_test::TempFolder in;
    in.write("b.rs", "1\n");
    in.write("a.mset", "heading\n");
    EXPECT_EQ(inputChecksum(in.path()),
              "4aac17c439fee2316b928dd369e171e2f34bf9b24c47c8a8a68eba6fbb3f151e");
    EXPECT_EQ(inputChecksum(in.path(), {"a.mset"}),
              "aa8e878244a9a83d6fea3b68bfbf92f378feb2116beafbd04326f3bb073281c6");
    // One missing file turns the whole result into this word, rather than a sum over the files
    // that could be read.
    EXPECT_EQ(inputChecksum(in.path(), {"a.mset", "missing.rs"}), "unreadable");

    // A run's summary names the files it read, the program and its command line.
    corvex_test::TempFolder out;
    Options options = demoOptions();
    options.text = "-in_strt lot_sequence.strt -out fabdll";
    auto fab = Fab::create(options, CORVEX_DEMO_DIR, out.path(), Messenger());
    fab->simulate(1000);
    ASSERT_TRUE(fab->writeFinalOutput());
    const std::string summary = out.read("fabdll_summary.csv");
    const std::string last_columns = ",version,revision,input_sha256,command_line,reading\n";
    // The columns must end exactly at the first line end. They are 52 characters long with it, so
    // a heading whose line end is at index 151 must have them start at 152 - 52 = 100.
    EXPECT_EQ(summary.find(last_columns), summary.find('\n') + 1 - last_columns.size());
    // The five inputs include mach_dat.mset, which demoOptions does not set. The row ends with a
    // comma and nothing after it because this run has no reading settings.
    EXPECT_NE(summary.find("," +
                           inputChecksum(CORVEX_DEMO_DIR, {"512.rs", "513.rs", "514.rs",
                                                           "lot_sequence.strt", "mach_dat.mset"}) +
                           ",-in_strt lot_sequence.strt -out fabdll,\n"),
              std::string::npos)
        << summary;
}

TEST(Reports, TheTemporaryFileNeverTakesTheNameOfTheUsersFiles) {
    corvex_test::TempFolder out;
    auto fab = Fab::create(demoOptions(), CORVEX_DEMO_DIR, out.path(), Messenger());
    // Named like a temporary file of the report: a folder of the user, empty or not, and a file.
    std::filesystem::create_directory(out.file("fabdll.fab.part"));
    // A folder with something in it cannot be replaced by a rename or removed by a plain remove,
    // unlike the empty one above.
    std::filesystem::create_directories(out.file("fabdll.out.part/kept"));
    out.write("fabdll_prod1.txt.part", "the user's notes");
    fab->simulate(1000);
    EXPECT_TRUE(fab->writeFabStatus());
    EXPECT_TRUE(fab->writeFinalOutput());
    EXPECT_TRUE(fab->writeProductStatus(1));
    // The full listing catches both a lost user file and a temporary file left over under some
    // other name.
    EXPECT_EQ(folderEntries(out.path()),
              (std::vector<std::string>{"fabdll.fab", "fabdll.fab.part", "fabdll.out",
                                        "fabdll.out.part", "fabdll_lots.csv", "fabdll_prod1.txt",
                                        "fabdll_prod1.txt.part", "fabdll_products.csv",
                                        "fabdll_summary.csv", "fabdll_toolsets.csv",
                                        "fabdll_unfinished.csv", "fabdll_wip.csv"}));
    EXPECT_TRUE(std::filesystem::is_directory(out.file("fabdll.out.part/kept")));
    EXPECT_EQ(out.read("fabdll_prod1.txt.part"), "the user's notes");
}

} // namespace
