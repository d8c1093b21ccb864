// The plug-in's report: a text that only grows, for a long run to gigabytes. It is kept in
// blocks of fixed capacity, so that appending never moves or copies what is already written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmarin {

class ReportText {
public:
    static constexpr std::size_t block_size = std::size_t{1} << 20;

    void append(std::string_view part);
    void push_back(char c) { append(std::string_view(&c, 1)); }
    std::size_t size() const { return size_; }
    // The whole text in one piece, written over `out`.
    void copyTo(std::string& out) const;
    std::string str() const;
    // Where each block's text starts; a block never moves once it exists.
    const char* block(std::size_t index) const { return blocks_[index].data(); }
    std::size_t blockCount() const { return blocks_.size(); }

private:
    std::vector<std::string> blocks_; // every one but the last full, none over block_size
    std::size_t size_ = 0;
};

} // namespace tesmarin
