// Reading a content source line by line, as its formats (the timeline source, the song files, the
// picture descriptions, the pixel font) share it: a byte order mark before the first line is
// skipped, a line ends at '\n' with an optional '\r' before it, lines are numbered from 1 for the
// messages, and a comment runs from a '#' that starts a word outside a quoted text to the end of
// the line (a '#' inside a word, as in C#4 or colour=#ff8000, is part of the word).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace base {

class LineReader {
public:
    explicit LineReader(std::string_view text);

    // Moves to the next line; false after the last one.
    bool next();

    int32_t number() const { return number_; }
    std::string_view raw() const { return line_; }  // the whole line without its end
    std::string_view text() const;                  // the line before its comment

private:
    std::string_view rest_;
    std::string_view line_;
    int32_t number_ = 0;
    bool done_ = false;
};

// The words of a line: what lies between blanks (spaces, tabs, stray carriage returns).
std::vector<std::string_view> words(std::string_view line);

}  // namespace base
