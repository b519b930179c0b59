/*
 * Looks up options in a table by exact name and prints the same table as aligned help text.
 */
#include "base/option_table.h"

#include <algorithm>
#include <cstring>

namespace base {

const OptionRow* findOption(std::span<const OptionRow> table, std::string_view name) {
    for (const OptionRow& row : table)
        if (name == row.name) return &row;
    return nullptr;
}

std::string optionsHelp(std::span<const OptionRow> table) {
    const auto head = [](const OptionRow& row) { return std::string(row.name) + (row.value ? std::string(" ") + row.value : ""); };
    size_t column = 0;
    for (const OptionRow& row : table) column = std::max(column, head(row).size());
    // If the longest head is "--from <time>", 13 characters, every text starts after 17.
    column += 2 + 2;  // the indent and at least two spaces before the text
    std::string out;
    for (const OptionRow& row : table) {
        std::string line = "  " + head(row);
        std::string_view text = row.help;
        // `first` gives a row with an empty help its line too.
        for (bool first = true; first || !text.empty(); first = false) {
            const size_t end = text.find('\n');
            // Pads the head on the first pass and, as `line` is cleared below, a blank indent on
            // further ones.
            line.resize(std::max(line.size(), column), ' ');
            out += line + std::string(text.substr(0, end)) + "\n";
            line.clear();
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        }
    }
    return out;
}

}  // namespace base
