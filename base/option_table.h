// Command lines read from one table that also prints the help: each row names an option, the
// value it takes and what it does, so that the parser and its --help cannot disagree.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace base {

struct OptionRow {
    const char* name;   // "--from"
    const char* value;  // "<time>", "<from> <to>"; null for an option that takes none
    int values;         // how many words follow the option: 0, 1 or 2
    const char* help;   // what it does; '\n' starts a further line
};

// The row named `name`, or null.
const OptionRow* findOption(std::span<const OptionRow> table, std::string_view name);

// The table as help lines: "  --from <time>     first frame's time", the texts in one column.
std::string optionsHelp(std::span<const OptionRow> table);

}  // namespace base
