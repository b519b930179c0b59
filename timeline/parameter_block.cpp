/*
 * Builds the GLSL text that declares the timeline parameters a set of shader files uses, and
 * refuses files whose own declarations clash with it. parameterBlock splits each file into tokens,
 * notes which parameter names occur among them, then checks the file-scope declarations that
 * globalDeclarations finds in the same tokens. The first clash ends the run with a message and
 * false. Once every file has passed, the used parameters are written in source order, a located
 * one as a uniform, any other as a constant. Tokens and declarations are views into the file
 * texts, which must outlive them.
 */
#include "timeline/parameter_block.h"

#include "shaders/uniform_locations.h"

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
            i += 2;
            while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) line += text[i++] == '\n';
            i += 2;
        } else if (identifierChar(c)) {
            // A dot joins a token only when it began with a digit: "1.5" stays whole, while "v.x"
            // becomes "v", "." and "x", so each name can be looked up by itself.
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

bool isPrecision(std::string_view t) { return t == "lowp" || t == "mediump" || t == "highp"; }

// The N of "layout ( location = N )" ending just before token `at`; −1 without one or when N does
// not fit.
int32_t explicitLocation(const std::vector<Token>& t, size_t at) {
    if (at < 6) return -1;
    // The six tokens before `at` are "layout", "(", "location", "=", N and ")", so N is p[4]. A
    // layout with further qualifiers does not match and counts as having no location.
    const Token* p = &t[at - 6];
    if (p[0].text != "layout" || p[1].text != "(" || p[2].text != "location" || p[3].text != "=" || p[5].text != ")") {
        return -1;
    }
    int32_t n = 0;
    for (char c : p[4].text) {
        // The bound is tested before each digit is added, so n is at most 100000 when multiplied
        // and int32_t cannot overflow. The x of a hexadecimal "0x10" is rejected here too.
        if (c < '0' || c > '9' || n > 100000) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A global "[layout(location = N)] uniform|const <type> <name>" of a GLSL file.
struct GlobalDeclaration {
    std::string_view name;
    std::string_view type;
    bool uniform;      // else const
    int32_t location;  // −1 without an explicit one
    int32_t line;
};

// Declarations at file scope only: members of structs and blocks, function parameters and locals
// are not globals, whatever they are named.
std::vector<GlobalDeclaration> globalDeclarations(const std::vector<Token>& t) {
    std::vector<GlobalDeclaration> out;
    int32_t braces = 0;
    int32_t parentheses = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string_view x = t[i].text;
        if (x == "{") ++braces;
        if (x == "}") --braces;
        if (x == "(") ++parentheses;
        if (x == ")") --parentheses;
        // The parentheses of a preceding layout(...) are closed again by the time "uniform" is
        // reached, so the depth is zero there, whereas a const function parameter is still inside
        // its list.
        if (braces != 0 || parentheses != 0 || (x != "uniform" && x != "const")) continue;
        size_t type = i + 1;
        while (type < t.size() && isPrecision(t[type].text)) ++type;
        // Two identifiers must follow. A uniform block such as "uniform Block {" has a brace in
        // second place and is passed over.
        if (type + 1 >= t.size() || !identifierStart(t[type].text[0]) || !identifierStart(t[type + 1].text[0])) continue;
        const bool uniform = x == "uniform";
        out.push_back({t[type + 1].text, t[type].text, uniform, uniform ? explicitLocation(t, i) : -1, t[type + 1].line});
    }
    return out;
}

const FixedUniform* findFixedUniform(std::string_view name) {
    for (const FixedUniform& u : FixedUniforms)
        if (name == u.name) return &u;
    return nullptr;
}

const char* glslType(timeline::ValueType type) {
    const timeline::ValueTypeInfo* info = timeline::valueTypeInfo(type);
    return info ? info->glslType : "?";
}

std::string glslValue(timeline::ValueType type, const std::vector<float>& v) {
    // Indexes the type table directly, so the type must be a known one, and v must hold at least
    // one float.
    if (timeline::ValueTypes[type].truth) return v[0] != 0.0f ? "true" : "false";
    if (v.size() == 1) return floatText(v[0]);
    std::string out = std::string(glslType(type)) + "(";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + floatText(v[i]);
    return out + ")";
}


}  // namespace

std::string floatText(float value) {
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // float, whatever the locale.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Whole numbers come out bare, and GLSL would read "2" as an int, so it becomes "2.0". Text
    // with an exponent, such as "1e+10", is already a float; the n leaves "inf" and "nan" alone.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

bool parameterBlock(const TimelineSource& source, const std::vector<GlslFile>& files, std::string& block,
                    std::string& error) {
    // The keys view the names inside `source`. If two parameters share a name or a location, the
    // later one replaces the earlier in these maps.
    std::map<std::string_view, const Parameter*> byName;
    std::map<int32_t, const Parameter*> byLocation;
    for (const Parameter& p : source.parameters) {
        byName[p.name] = &p;
        if (p.location >= 0) byLocation[p.location] = &p;
    }
    std::set<std::string, std::less<>> used;
    for (const GlslFile& file : files) {
        const std::vector<Token> tokens = glslTokens(file.text);
        for (const Token& token : tokens) {
            // Any occurrence outside comments counts as a use, even a local variable or a member
            // of the same name; the cost is at most a declaration the shader does not need.
            if (identifierStart(token.text[0]) && byName.count(token.text)) used.emplace(token.text);
        }
        for (const GlobalDeclaration& d : globalDeclarations(tokens)) {
            const std::string where = file.name + ":" + std::to_string(d.line) + ": ";
            const std::string name(d.name);
            // Fixed names are tested before the timeline's. A matching declaration is accepted and
            // skips the checks below; a const of that name is refused, as is a uniform with no
            // explicit location.
            if (const FixedUniform* fixed = findFixedUniform(d.name)) {
                if (!d.uniform || d.location != fixed->location || d.type != fixed->glslType) {
                    error = where + "'" + name + "' means the same in every program; declare it as 'layout(location = " +
                            std::to_string(fixed->location) + ") uniform " + fixed->glslType + " " + name +
                            ";' (shaders/uniform_locations.h)";
                    return false;
                }
                continue;
            }
            auto found = byName.find(d.name);
            if (found == byName.end()) {
                // Any other uniform must keep off the locations that already have a meaning.
                if (d.location < 0) continue;
                std::string owner;
                for (const FixedUniform& u : FixedUniforms)
                    if (u.location == d.location) owner = std::string("'") + u.name + "' (shaders/uniform_locations.h)";
                // A fixed uniform found at the location takes precedence in the message; the
                // timeline's parameters are consulted only while owner is still empty.
                if (auto p = byLocation.find(d.location); owner.empty() && p != byLocation.end())
                    owner = "the timeline parameter '" + p->second->name + "'";
                if (!owner.empty()) {
                    error = where + "location " + std::to_string(d.location) + " of '" + name + "' already means " + owner +
                            "; give '" + name + "' a free location";
                    return false;
                }
                continue;
            }
            // One home: the timeline. A declaration of one of its parameters anywhere else could
            // hold another value or location and still build.
            const Parameter* p = found->second;
            error = where + "'" + p->name + "' is a parameter of the timeline (" +
                    (p->location >= 0 ? "animated at location " + std::to_string(p->location) : std::string("baked as a constant")) +
                    "); remove this declaration: the parameter block declares it from the timeline";
            return false;
        }
    }
    // Reached only when every file has passed, so a failed call leaves the caller's block as it
    // was.
    block.clear();
    for (const Parameter& p : source.parameters) {
        if (!used.count(p.name)) continue;
        if (p.location >= 0) {
            block += "layout(location = " + std::to_string(p.location) + ") uniform " + glslType(p.type) + " " + p.name + ";";
        } else {
            // The default is written out through glslValue: floats 1 and 0.5 become the type name
            // followed by "(1.0, 0.5)", a single float stands bare.
            block += std::string("const ") + glslType(p.type) + " " + p.name + " = " + glslValue(p.type, p.defaultValue) + ";";
        }
        if (p.type == timeline::Color) block += "  // color";
        block += "\n";
    }
    return true;
}

}  // namespace timeline_source
