#include "job_figures.h"

#include "batch_file.h"
#include "text_file.h"

#include <algorithm>
#include <charconv>

namespace console {

namespace {

// Reads `word` and then a decimal number from the front of text, skipping blanks before each.
template <typename Integer> bool take(std::string_view& text, std::string_view word, Integer& n) {
    const auto skipBlanks = [&] {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    };
    skipBlanks();
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    skipBlanks();
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    return fields;
}

} // namespace

std::optional<ReadyLot> parseReadyLot(std::string_view text) {
    ReadyLot lot;
    int64_t number = 0;
    if (take(text, "Lot", number) && take(text, "product", lot.product) &&
        take(text, "ready at", lot.finishMinute) && take(text, "min, cycle time", lot.cycleMinutes))
        return lot;
    return std::nullopt;
}

std::optional<std::vector<FinalProduct>> parseFinalOutputProducts(std::string_view text) {
    const std::vector<std::string> lines = text::splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto heading = fieldsOf(lines[i]);
        if (heading.size() < 2 || heading[0] != "products")
            continue;
        int count = 0;
        const auto [end, ec] =
            std::from_chars(heading[1].data(), heading[1].data() + heading[1].size(), count);
        if (ec != std::errc() || count < 0 ||
            i + 1 + static_cast<std::size_t>(count) >= lines.size())
            return std::nullopt;
        std::vector<FinalProduct> products;
        for (int p = 0; p < count; ++p) {
            // product, lots out, wafers out, mean cycle time, ...; the column line comes first
            const auto f = fieldsOf(lines[i + 2 + static_cast<std::size_t>(p)]);
            FinalProduct product;
            if (f.size() < 4 ||
                std::from_chars(f[0].data(), f[0].data() + f[0].size(), product.product).ec !=
                    std::errc() ||
                std::from_chars(f[1].data(), f[1].data() + f[1].size(), product.lotsOut).ec !=
                    std::errc() ||
                std::from_chars(f[3].data(), f[3].data() + f[3].size(), product.meanCycleTime).ec !=
                    std::errc())
                return std::nullopt;
            products.push_back(product);
        }
        return products;
    }
    return std::nullopt;
}

int64_t percentile95(std::vector<int64_t> values) {
    // rank = ceil(0.95 n), in integers so that n = 20 gives exactly 19
    const std::size_t rank = (values.size() * 95 + 99) / 100;
    const auto at =
        values.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(rank, 1) - 1);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

JobFigures::JobFigures(int32_t warmUpMinutes, int32_t totalMinutes)
    : warmUpMinutes_(warmUpMinutes) {
    wip_.restart(run::statisticsThreshold(warmUpMinutes, totalMinutes));
}

void JobFigures::progress(int32_t percent, int32_t wip) {
    if (percent > wip_.threshold())
        ++reportsPastWarmUp_;
    wip_.report(percent, wip);
}

void JobFigures::lotReady(std::string_view text) {
    const auto lot = parseReadyLot(text);
    if (!lot)
        ++unreadLotTexts_;
    else if (lot->finishMinute >= warmUpMinutes_)
        cycleTimes_[lot->product].push_back(lot->cycleMinutes);
}

void JobFigures::fill(RunRow& row, int32_t lotsOut, int32_t wafersOut,
                      const std::vector<FinalProduct>& products) const {
    setFigure(row, kLotsOut, lotsOut);
    setFigure(row, kWafersOut, wafersOut);
    if (reportsPastWarmUp_ > 0)
        setFigure(row, kMeanWip, wip_.mean());
    for (const FinalProduct& p : products)
        if (p.lotsOut > 0)
            setFigure(row, meanCycleTimeName(p.product), p.meanCycleTime);
    for (const auto& [product, cycles] : cycleTimes_)
        setFigure(row, p95CycleTimeName(product), static_cast<double>(percentile95(cycles)));
}

} // namespace console
