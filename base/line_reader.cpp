/*
 * Cuts a text into lines and lines into words without copying: what comes out are views into the
 * caller's text, which must stay alive as long as they are used. next() has to answer true before
 * the line's accessors mean anything.
 */
#include "base/line_reader.h"

#include "files/read_file.h"

namespace base {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

LineReader::LineReader(std::string_view text) : rest_(files::withoutByteOrderMark(text)), done_(rest_.empty()) {}

bool LineReader::next() {
    if (done_) return false;
    const size_t end = rest_.find('\n');
    line_ = rest_.substr(0, end);
    // "a\nb" and "a\nb\n" both give two lines, while "a\n\n" gives "a" and an empty line.
    if (end == std::string_view::npos || end + 1 == rest_.size()) {
        done_ = true;  // a last '\n' ends the last line rather than starting an empty one
    } else {
        rest_.remove_prefix(end + 1);
    }
    if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
    ++number_;
    return true;
}

std::string_view LineReader::text() const {
    if (line_.find('#') == std::string_view::npos) return line_;
    bool quoted = false;
    for (size_t i = 0; i < line_.size(); ++i) {
        if (line_[i] == '"') quoted = !quoted;
        // For the line say "a # b" # note, the first '#' is inside quotes and stays; the second
        // cuts the line just before itself, leaving the blank in front of it.
        if (line_[i] == '#' && !quoted && (i == 0 || blank(line_[i - 1]))) return line_.substr(0, i);
    }
    return line_;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace base
