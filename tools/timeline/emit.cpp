/*
 * Turns a loaded timeline into two kinds of source text: a GLSL parameter block and C++ constant
 * arrays. For the block, the GLSL files are cut into tokens, and the tokens before each parameter
 * name tell a declaration from a mere use; names that are used but not declared get a line. The
 * C++ data is written straight from the flattened arrays. Both share one float formatter, and
 * neither touches the disk: results go back to the caller as strings.
 */
#include "tools/timeline/emit.h"

#include <charconv>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace timeline_source {

namespace {

bool identifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifierChar(char c) { return identifierStart(c) || (c >= '0' && c <= '9'); }

// `text` is a view into the scanned file's text, so tokens must not outlive it. Lines count from
// 1.
struct Token {
    std::string_view text;
    int32_t line;
};

// GLSL tokens without comments: identifiers, numbers, and single punctuation characters.
std::vector<Token> glslTokens(std::string_view text) {
    std::vector<Token> out;
    int32_t line = 1;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            // Newlines inside the comment still count, which keeps the line numbers of later
            // tokens right. An unclosed comment runs to the end of the text; `i` then lands past
            // the size and the outer loop stops.
            i += 2;
            while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) line += text[i++] == '\n';
            i += 2;
        } else if (identifierChar(c)) {
            // A word that starts with a digit also takes in dots, so "1.5" is one token, while
            // "color.x" gives "color", "." and "x".
            size_t start = i;
            while (i < text.size() && (identifierChar(text[i]) || (!identifierStart(text[start]) && text[i] == '.'))) ++i;
            out.push_back({text.substr(start, i - start), line});
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else {
            out.push_back({text.substr(i, 1), line});
            ++i;
        }
    }
    return out;
}

bool isValueType(std::string_view t) {
    for (const char* type : {"float", "vec2", "vec3", "vec4", "bool", "int", "uint", "ivec2", "ivec3", "ivec4"}) {
        if (t == type) return true;
    }
    return false;
}

// The N of "layout ( location = N ) uniform" ending just before token `uniformAt`; −1 without one.
int32_t explicitLocation(const std::vector<Token>& t, size_t uniformAt) {
    // The pattern fills the six tokens before `uniform`: in "layout(location = 12) uniform vec3
    // pos", `uniform` is token 6, p[0] is "layout" and p[4] is "12". A layout with further
    // qualifiers does not match and gives -1.
    if (uniformAt < 6) return -1;
    const Token* p = &t[uniformAt - 6];
    if (p[0].text != "layout" || p[1].text != "(" || p[2].text != "location" || p[3].text != "=" || p[5].text != ")") {
        return -1;
    }
    int32_t n = 0;
    for (char c : p[4].text) {
        // The bound is tested before each digit is added, so n can reach at most 1000009 and never
        // overflows. Hexadecimal or named locations end here too.
        if (c < '0' || c > '9' || n > 100000) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Colors and quaternions have no GLSL type of their own and share vec3 and vec4.
const char* glslType(timeline::ValueType type) {
    switch (type) {
        case timeline::Float: return "float";
        case timeline::Vec2: return "vec2";
        case timeline::Vec3:
        case timeline::Color: return "vec3";
        case timeline::Vec4:
        case timeline::Quat: return "vec4";
        case timeline::Bool: return "bool";
    }
    return "?";
}

// Needs at least one component. A single one is written bare, several inside a constructor: 0,
// 0.5, 1 as a Vec3 becomes "vec3(0.0, 0.5, 1.0)".
std::string glslValue(timeline::ValueType type, const std::vector<float>& v) {
    if (type == timeline::Bool) return v[0] != 0.0f ? "true" : "false";
    if (v.size() == 1) return floatText(v[0]);
    std::string out = std::string(glslType(type)) + "(";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + floatText(v[i]);
    return out + ")";
}

template <class T, class F>
void writeArray(std::ostringstream& out, const char* type, const char* name, const std::vector<T>& items, F format) {
    out << "constexpr " << type << " " << name << "[] = {";
    if (items.empty()) out << "{}";  // never read: keeps the array non-empty
    for (size_t i = 0; i < items.size(); ++i) {
        out << (i % 8 == 0 ? "\n    " : " ") << format(items[i]) << ",";
    }
    out << "\n};\n";
}

}  // namespace

// to_chars gives the shortest text that reads back as the same float, whatever the locale. Whole
// numbers get ".0", so 1 becomes "1.0": GLSL would take a bare "1" as an int, and C++ rejects
// "1f". Text with an exponent stays as it is, and the "n" keeps the suffix off "inf" and "nan".
std::string floatText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

bool parameterBlock(const TimelineSource& source, const std::vector<GlslFile>& files, std::string& block,
                    std::string& error) {
    // Keys and pointers refer into `source.parameters`, which must stay unchanged during the scan.
    std::map<std::string_view, const Parameter*> byName;
    for (const Parameter& p : source.parameters) byName[p.name] = &p;
    std::set<std::string, std::less<>> used;
    std::set<std::string, std::less<>> declared;
    for (const GlslFile& file : files) {
        std::vector<Token> tokens = glslTokens(file.text);
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token& token = tokens[i];
            if (!identifierStart(token.text[0])) continue;
            auto found = byName.find(token.text);
            if (found == byName.end()) continue;
            const Parameter* p = found->second;
            used.emplace(token.text);
            // Any occurrence counts as a use, but only a name right after a value type counts as a
            // declaration: "vec3 pos" declares, "pos * 2.0" does not.
            if (i == 0 || !isValueType(tokens[i - 1].text)) continue;
            declared.emplace(token.text);
            bool uniform = i >= 2 && tokens[i - 2].text == "uniform";
            int32_t location = uniform ? explicitLocation(tokens, i - 2) : -1;
            std::string where = file.name + ":" + std::to_string(token.line) + ": ";
            // An animated parameter needs a uniform at exactly its location. A constant, or a
            // uniform without a layout, has location -1 here and fails as well. `block` still
            // holds its old content at this point.
            if (p->location >= 0 && location != p->location) {
                error = where + "'" + p->name + "' is animated by the timeline at location " + std::to_string(p->location) +
                        "; declare it as 'layout(location = " + std::to_string(p->location) +
                        ") uniform' or leave its declaration to the parameter block";
                return false;
            }
            // The reverse case: without a location nothing is animated, so a uniform is refused. A
            // plain declaration passes and merely keeps the parameter out of the block.
            if (p->location < 0 && uniform) {
                error = where + "'" + p->name + "' is not animated by the timeline; declare it as a constant or leave it to "
                        "the parameter block";
                return false;
            }
        }
    }
    block.clear();
    // Follows the timeline's order, not that of the files, so moving code around in a shader
    // leaves the block the same. A declaration in one file suppresses the line for all of them.
    for (const Parameter& p : source.parameters) {
        if (!used.count(p.name) || declared.count(p.name)) continue;
        if (p.location >= 0) {
            block += "layout(location = " + std::to_string(p.location) + ") uniform " + glslType(p.type) + " " + p.name + ";";
        } else {
            block += std::string("const ") + glslType(p.type) + " " + p.name + " = " + glslValue(p.type, p.defaultValue) + ";";
        }
        if (p.type == timeline::Color) block += "  // color";
        block += "\n";
    }
    return true;
}

std::string dataSource(const FlatTimeline& f, const std::string& sourceName) {
    std::ostringstream out;
    out << "// Generated by timeline-compiler from " << sourceName << ": edit that file, not this one.\n"
        << "#include \"timeline/show.h\"\n\n"
        << "namespace timeline {\n\nnamespace {\n\n";
    // to_string keeps numbers as digits; streaming a uint8_t directly would print it as a
    // character.
    auto integer = [](auto v) { return std::to_string(v); };
    writeArray(out, "Track", "tracks", f.tracks, [](const timeline::Track& t) {
        return "{" + std::string(valueTypeName(t.type)) + ", " + std::to_string(t.location) + "}";
    });
    writeArray(out, "int32_t", "trackFirstClip", f.trackFirstClip, integer);
    writeArray(out, "Clip", "clips", f.clips, [](const timeline::Clip& c) {
        // Indexed by the clip's mode, so the order must match the enum's values and a new mode
        // needs an entry here.
        const char* modes[] = {"Step", "Linear", "Spline"};
        return "{" + std::to_string(c.start) + ", " + std::to_string(c.end) + ", " + modes[c.mode] + ", " +
               std::to_string(c.keyCount) + "}";
    });
    writeArray(out, "int32_t", "trackFirstKey", f.trackFirstKey, integer);
    writeArray(out, "int32_t", "keyTimes", f.keyTimes, integer);
    writeArray(out, "uint8_t", "keyEaseIn", f.keyEaseIn, [](uint8_t v) { return std::to_string(v); });
    writeArray(out, "uint8_t", "keyEaseOut", f.keyEaseOut, [](uint8_t v) { return std::to_string(v); });
    writeArray(out, "int32_t", "trackFirstValue", f.trackFirstValue, integer);
    writeArray(out, "float", "values", f.values, [](float v) { return floatText(v) + "f"; });
    // The initializer is positional: the track count and then the arrays must stand in the order
    // of Timeline's members, under the names given to writeArray above.
    out << "\n}  // namespace\n\n"
        << "const Timeline show = {" << f.tracks.size()
        << ", tracks, trackFirstClip, clips, trackFirstKey, keyTimes, keyEaseIn, keyEaseOut, trackFirstValue, values};\n\n"
        << "const char* const showTrackNames[] = {";
    for (const std::string& name : f.names) out << "\n    \"" << name << "\",";
    out << "\n};\n\n}  // namespace timeline\n";
    return out.str();
}

}  // namespace timeline_source
