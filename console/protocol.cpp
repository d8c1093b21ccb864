/*
 * Turns messages into single text lines and back, for a byte stream that has no message borders of
 * its own. encodeMessage escapes texts so that the only raw line end is the one closing the
 * message. The receiver appends what it reads to a LineBuffer, takes lines with next() until there
 * is none, and hands them to decodeMessage. A row travels as a small CSV text with its heading,
 * put through the same escaping.
 */
#include "protocol.h"

#include "numbers.h"

#include <vector>

namespace console {

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the whole text is refused.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::string encodeMessage(const Message& m) {
    switch (m.kind) {
    case Message::Kind::Progress:
        return "progress\t" + std::to_string(m.percent) + "\t" + std::to_string(m.wip) + "\n";
    case Message::Kind::Status:
        return "status\t" + escaped(m.text) + "\n";
    case Message::Kind::Row:
        // The row as a summary of its own: heading and record.
        return "row\t" + escaped(summaryCsv({m.row})) + "\n";
    }
    return {};
}

std::optional<Message> decodeMessage(std::string_view line) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    const std::string_view kind = line.substr(0, tab);
    const std::string_view rest = line.substr(tab + 1);
    Message m;
    // Progress holds two bare numbers, so it is taken apart before the unescaping below.
    if (kind == "progress") {
        const auto second = rest.find('\t');
        if (second == std::string_view::npos)
            return std::nullopt;
        const auto percent = wholeNumber<int32_t>(rest.substr(0, second));
        const auto wip = wholeNumber<int32_t>(rest.substr(second + 1));
        if (!percent || !wip)
            return std::nullopt;
        m.kind = Message::Kind::Progress;
        m.percent = *percent;
        m.wip = *wip;
        return m;
    }
    std::optional<std::string> text = unescaped(rest);
    if (!text)
        return std::nullopt;
    if (kind == "status") {
        m.kind = Message::Kind::Status;
        m.text = std::move(*text);
        return m;
    }
    if (kind == "row") {
        ReadRows read = readSummaryCsv(*text);
        // encodeMessage puts exactly one row into the text, so an empty or longer summary is
        // refused like an unreadable one.
        if (!read.error.empty() || read.rows.size() != 1)
            return std::nullopt;
        m.kind = Message::Kind::Row;
        m.row = std::move(read.rows.front());
        return m;
    }
    return std::nullopt;
}

// With "a\nb" pending, the first call returns "a" and leaves "b", which waits until a later append
// brings its line end. An empty line comes back as an empty string, not as nullopt.
std::optional<std::string> LineBuffer::next() {
    const auto end = pending_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

} // namespace console
