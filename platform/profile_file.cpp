/*
 * Keeps a settings file as its raw lines and interprets them anew on each lookup, so comments,
 * blank lines and unknown text survive a save. Lookups walk the lines with a flag that turns on at
 * a matching section header and off at the next different one. Changes stay in memory until save()
 * joins the lines and writes them.
 */
#include "profile_file.h"

#include "atomic_file.h"
#include "plain_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool sameText(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // tolower() is undefined for negative values, which a plain char above 127 can be; hence
        // the casts.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The section's name when the line heads one.
std::optional<std::string_view> sectionName(std::string_view line) {
    // Text after the bracket is ignored: "[ Run ] x" heads the section "Run". A line like "[a]=1"
    // is therefore a header, not a key.
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

bool isKeyLine(std::string_view line, std::string_view key) {
    const std::size_t equals = line.find('=');
    return equals != std::string_view::npos && sameText(trimmed(line.substr(0, equals)), key);
}

} // namespace

ProfileFile ProfileFile::load(const std::string& path) {
    ProfileFile file;
    // The problem code needs no check: a refused file has empty text, so the loop adds no lines.
    const PlainFile read = readPlainFile(path, kMaxProfileBytes);
    std::string_view text = read.text;
    while (!text.empty()) {
        // Without a further line break find() gives npos, which min() turns into the rest of the
        // text. "a\nb" gives two lines, and a final line break adds no empty one.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        // One CR LF line is enough to make save() end all lines that way.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            file.crlf_ = true;
        }
        file.lines_.push_back(std::move(line));
    }
    return file;
}

std::optional<std::string> ProfileFile::value(std::string_view section,
                                              std::string_view key) const {
    bool inSection = false;
    for (const std::string& line : lines_) {
        if (const auto name = sectionName(line)) {
            inSection = sameText(*name, section);
        } else if (inSection && isKeyLine(line, key)) {
            // Cuts at the first "=", so "k=a=b" gives "a=b". The first matching key wins, and the
            // search goes on into later sections of the same name.
            return line.substr(line.find('=') + 1);
        }
    }
    return std::nullopt;
}

std::vector<std::string> ProfileFile::sectionLines(std::string_view section) const {
    std::vector<std::string> found;
    bool inSection = false;
    for (const std::string& line : lines_) {
        if (const auto name = sectionName(line))
            inSection = sameText(*name, section);
        else if (inSection && line.find('=') != std::string::npos)
            found.push_back(line);
    }
    return found;
}

void ProfileFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string entry = std::string(key) + '=' + std::string(value);
    std::optional<std::size_t> sectionEnd; // where a new key of the section goes
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = sectionName(lines_[i])) {
            // Stops after the first section of that name, unlike value(). A key added here comes
            // before one in a later section, so value() finds the new entry.
            if (inSection)
                break;
            inSection = sameText(*name, section);
            if (inSection)
                sectionEnd = i + 1;
        } else if (inSection) {
            if (isKeyLine(lines_[i], key)) {
                lines_[i] = std::move(entry);
                return;
            }
            // Blank lines do not move the insertion point. With "[A]", "x=1", "" and "[B]" it is
            // index 2, so a new key lands under "x=1" and the gap before "[B]" stays.
            if (!trimmed(lines_[i]).empty())
                sectionEnd = i + 1;
        }
    }
    if (sectionEnd) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), std::move(entry));
        return;
    }
    lines_.push_back('[' + std::string(section) + ']');
    lines_.push_back(std::move(entry));
}

bool ProfileFile::save(const std::string& path, std::string& error) const {
    std::string text;
    for (const std::string& line : lines_)
        text += line + (crlf_ ? "\r\n" : "\n");
    if (const int written = writeFileAtomically(path, text); written != 0) {
        error = std::strerror(written);
        return false;
    }
    return true;
}

} // namespace platform
