/*
 * Rewrites a driver log one line at a time, replacing a leading source-string number with a
 * readable source name. Lines that don't match the expected shape, or whose number has no name,
 * pass through unchanged.
 */
#include "shaders/shader_log.h"

#include "shaders/units.h"

#include <cctype>
#include <cstdint>

namespace {

// What a source-string number of a composed program stands for (shaders/units.h); empty
// for numbers that no composition gives out.
std::string sourceStringName(int32_t number, const char* sourceName) {
    if (number == shader_units::ProgramString) return sourceName;
    if (number == shader_units::ParameterBlockString) return std::string(sourceName) + " (parameter block)";
    if (const shader_units::Unit* unit = shader_units::find(number)) return std::string("shaders/units/") + unit->name + ".glsl";
    return {};
}

}  // namespace

std::string nameShaderLog(const std::string& log, const char* sourceName) {
    // Drivers prefix messages with "<string>:<line>(<column>)" (Mesa) or "ERROR: <string>:<line>:".
    std::string out;
    size_t lineStart = 0;
    while (lineStart < log.size()) {
        size_t lineEnd = log.find('\n', lineStart);
        // A last line without a newline is still handled, and gains one in the output.
        if (lineEnd == std::string::npos) lineEnd = log.size();
        std::string line = log.substr(lineStart, lineEnd - lineStart);
        // Skips the 7 characters of "ERROR: ". For "ERROR: 0:12: x", digits is 7, p is 8 and q
        // ends at 11.
        size_t digits = line.rfind("ERROR: ", 0) == 0 ? 7 : 0;
        size_t p = digits;
        while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
        // At most five digits, so std::stoi can't overflow.
        if (p > digits && p < line.size() && line[p] == ':' && p - digits < 6) {
            int32_t number = std::stoi(line.substr(digits, p - digits));
            size_t q = p + 1;
            while (q < line.size() && std::isdigit(static_cast<unsigned char>(line[q]))) ++q;
            std::string lineNumber = line.substr(p + 1, q - p - 1);
            if (!lineNumber.empty() && lineNumber.size() < 10) {
                // Composed programs number each piece's lines from its source-string number.
                const int64_t n = std::stoll(lineNumber);
                if (n >= shader_units::LineBase) {
                    number = static_cast<int32_t>(n / shader_units::LineBase);
                    lineNumber = std::to_string(n % shader_units::LineBase);
                }
            }
            std::string named = sourceStringName(number, sourceName);
            // Everything from q on, such as the column and message, is kept as the driver wrote
            // it.
            if (!named.empty()) line = line.substr(0, digits) + named + ":" + lineNumber + line.substr(q);
        }
        out += line;
        out += '\n';
        lineStart = lineEnd + 1;
    }
    return out;
}
