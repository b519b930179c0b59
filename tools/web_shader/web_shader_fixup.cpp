// web_shader_fixup: the last step of a program's translation for the browser (WebGL2, GLSL ES
// 3.00). The build translates each composed program through SPIR-V twice with spirv-cross: to
// ES 3.10, which keeps the uniforms' locations and the samplers' bindings, and to ES 3.00, which
// WebGL2 compiles but which has no layout qualifiers on uniforms. This tool writes the program's
// ES 3.00 text with those numbers back:
//   - every located uniform as "layout(location = N) uniform <type> <name>;", without a precision
//     word (the defaults are highp), the form the player's GL layer and the pass copies read;
//   - every sampler as "layout(binding = S) uniform <sampler> <name>;" with S its slot, 0, 1, ...
//     in order, and a second line "// demo-units: U0 U1 ..." naming the engine's texture unit of
//     each slot (with a c for a cube map): WebGL2 promises only 32 units, fewer than the engine keeps its textures on, so
//     the player's GL layer binds each draw's textures onto these slots;
//   - bitfieldReverse, which ES 3.00 lacks, as a function of shifts and masks.
// It refuses a program beyond what WebGL2 promises every browser: more samplers than slots 0 to
// MaxSlots - 1 (16 units a stage; unit 31 is the player's own, gl/web_gl.h), or more uniform
// vectors than 224 in a fragment stage.
//
// usage: web_shader_fixup <es310 text> <es300 text> <output>
#include "base/line_reader.h"
#include "files/new_file.h"
#include "files/read_file.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// A program's text is far below this; a bigger file is a mistake in the build.
constexpr size_t MaxTextBytes = size_t{16} << 20;

// A program's text: printable ASCII, tabs and line ends. Anything else (a NUL, the bytes of a
// binary after a valid text) is refused rather than copied into the player.
bool readText(const char* path, std::string& text) {
    std::string reason;
    if (files::readFile(path, MaxTextBytes, text, reason) != files::ReadOutcome::Read) {
        std::cerr << "web_shader_fixup: cannot read " << path << " (" << reason << ")\n";
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c > 0x7e) {
            std::cerr << "web_shader_fixup: " << path << " is not a program's text (byte " << static_cast<int>(c)
                      << " at offset " << i << ")\n";
            return false;
        }
    }
    return true;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (base::LineReader reader(text); reader.next();) out.emplace_back(reader.raw());
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == ';' || c == '(' || c == ')' || c == '=' || c == ',') {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (c == '(' || c == ')' || c == '=') out.push_back(std::string(1, c));
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

constexpr int MaxSlots = 16;
constexpr int MaxUniformVectors = 224;

bool isPrecision(const std::string& w) { return w == "highp" || w == "mediump" || w == "lowp"; }
bool isSampler(const std::string& type) { return type.rfind("sampler", 0) == 0; }

// A declaration "[layout(<key> = N[, <key> = N])] uniform [precision] <type> <name>;": its
// parts, or false.
struct Uniform {
    int location = -1;
    int binding = -1;
    std::string type;
    std::string name;
};

bool uniformOf(const std::string& line, Uniform& u) {
    std::vector<std::string> w = words(line);
    size_t i = 0;
    u = Uniform{};
    if (i < w.size() && w[i] == "layout") {
        if (w.size() < 2 || w[1] != "(") return false;
        i = 2;
        while (i + 2 < w.size() && w[i + 1] == "=") {
            const int number = std::atoi(w[i + 2].c_str());
            if (w[i] == "location") u.location = number;
            if (w[i] == "binding") u.binding = number;
            i += 3;
        }
        if (i >= w.size() || w[i] != ")") return false;
        ++i;
    }
    if (i >= w.size() || w[i] != "uniform") return false;
    ++i;
    if (i < w.size() && isPrecision(w[i])) ++i;
    if (i + 2 != w.size()) return false;  // arrays, blocks and structs are not ours
    u.type = w[i];
    u.name = w[i + 1];
    return line.find(';') != std::string::npos;
}

const char* const BitReverse =
    "highp uint demoBitReverse(highp uint v)\n"
    "{\n"
    "    v = ((v >> 1u) & 0x55555555u) | ((v & 0x55555555u) << 1u);\n"
    "    v = ((v >> 2u) & 0x33333333u) | ((v & 0x33333333u) << 2u);\n"
    "    v = ((v >> 4u) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4u);\n"
    "    v = ((v >> 8u) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8u);\n"
    "    return (v >> 16u) | (v << 16u);\n"
    "}\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: web_shader_fixup <es310 text> <es300 text> <output>\n";
        return 2;
    }
    std::string numbered, plain;
    if (!readText(argv[1], numbered) || !readText(argv[2], plain)) return 1;
    std::map<std::string, int> locations, bindings;
    for (const std::string& line : lines(numbered)) {
        Uniform u;
        if (!uniformOf(line, u)) continue;
        if (isSampler(u.type)) {
            if (u.binding >= 0) bindings[u.name] = u.binding;
        } else if (u.location >= 0) {
            locations[u.name] = u.location;
        }
    }

    std::vector<std::string> body;
    std::vector<size_t> versionLines;
    std::string units;
    int slots = 0, vectors = 0;
    for (std::string line : lines(plain)) {
        if (line == "precision mediump float;") line = "precision highp float;";
        Uniform u;
        if (uniformOf(line, u)) {
            vectors += isSampler(u.type) ? 0 : 1;
            if (isSampler(u.type)) {
                const auto b = bindings.find(u.name);
                if (b == bindings.end()) {
                    std::cerr << argv[2] << ": the sampler '" << u.name << "' has no binding in " << argv[1] << "\n";
                    return 1;
                }
                units += " " + std::to_string(b->second) + (u.type == "samplerCube" ? "c" : "");
                line = "layout(binding = " + std::to_string(slots++) + ") uniform " + u.type + " " + u.name + ";";
            } else if (const auto l = locations.find(u.name); l != locations.end()) {
                line = "layout(location = " + std::to_string(l->second) + ") uniform " + u.type + " " + u.name + ";";
            } else {
                line = "uniform " + u.type + " " + u.name + ";";
            }
        }
        for (size_t at; (at = line.find("bitfieldReverse(")) != std::string::npos;) line.replace(at, 15, "demoBitReverse");
        if (line.rfind("#version", 0) == 0) versionLines.push_back(body.size());
        body.push_back(line);
    }
    if (slots > MaxSlots || vectors > MaxUniformVectors) {
        std::cerr << argv[2] << ": " << slots << " samplers and " << vectors << " uniforms; WebGL2 promises "
                  << MaxSlots << " texture units and " << MaxUniformVectors << " uniform vectors to a fragment stage\n";
        return 1;
    }
    if (versionLines.empty()) {
        std::cerr << argv[2] << ": no #version line\n";
        return 1;
    }
    // The units and the defaults every declaration relies on, right after each version line
    // (one per stage text; the units are known once every sampler has been read).
    const std::string defaults = "// demo-units:" + units + "\nprecision highp sampler2D;\nprecision highp samplerCube;\n";
    std::string text;
    for (size_t i = 0, next = 0; i < body.size(); ++i) {
        text += body[i] + "\n";
        if (next < versionLines.size() && versionLines[next] == i) {
            text += defaults;
            ++next;
        }
    }
    if (text.find("demoBitReverse") != std::string::npos) {
        // Before the first function: after the last declaration at the top, simplest before the
        // first line that opens a function body.
        const size_t at = text.find("\n{\n");
        const size_t lineStart = at == std::string::npos ? std::string::npos : text.rfind('\n', at - 1);
        if (lineStart == std::string::npos) {
            std::cerr << argv[2] << ": no function to put the bit reversal before\n";
            return 1;
        }
        text.insert(lineStart + 1, std::string(BitReverse) + "\n");
    }
    std::string reason;
    if (!files::replaceFile(argv[3], text, reason)) {
        std::cerr << "web_shader_fixup: cannot write " << argv[3] << " (" << reason << ")\n";
        return 1;
    }
    return 0;
}
