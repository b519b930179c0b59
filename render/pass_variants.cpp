/*
 * Makes copies of a shader pass in which switch uniforms are replaced by constants, and picks the
 * copy that fits a frame. The switches are found by scanning the source text, and the on or off
 * state of each becomes one bit of a key. That key selects which declarations are rewritten and
 * later identifies the compiled copy. Whenever no copy fits, the base pass is drawn instead, since
 * it still reads all its uniforms.
 */
#include "render/pass_variants.h"

#include "timeline/evaluate.h"
#include "timeline/uniform_sink.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char DeclarationStart[] = "layout(location = ";

// One located uniform declaration of a line: "layout(location = N) uniform <type> <name>;".
struct Declaration {
    int32_t location = -1;
    std::string type;
    std::string name;
    size_t end = 0;  // offset of the ';' within the line
};

// Accepts only a line that begins with the exact prefix, without indentation. "layout(location =
// 12) uniform float glow;" gives location 12, type float and name glow; atoi stops at the bracket,
// and the 10 skipped characters are ") uniform ".
bool readDeclaration(const char* line, const char* lineEnd, Declaration& d) {
    const size_t startLength = sizeof DeclarationStart - 1;
    if (static_cast<size_t>(lineEnd - line) <= startLength || std::strncmp(line, DeclarationStart, startLength) != 0)
        return false;
    const std::string text(line, lineEnd);
    const size_t close = text.find(") uniform ", startLength);
    const size_t semicolon = text.find(';');
    if (close == std::string::npos || semicolon == std::string::npos || semicolon < close) return false;
    d.location = std::atoi(text.c_str() + startLength);
    const std::string rest = text.substr(close + 10, semicolon - close - 10);  // "<type> <name>"
    const size_t space = rest.find(' ');
    if (space == std::string::npos) return false;
    d.type = rest.substr(0, space);
    d.name = rest.substr(space + 1);
    d.end = semicolon;
    return true;
}

// Calls visit(line, lineEnd, declaration) for every located uniform declaration of text.
template <class Visit>
void forEachDeclaration(const char* text, Visit visit) {
    for (const char* line = text; *line != '\0';) {
        const char* lineEnd = std::strchr(line, '\n');
        if (!lineEnd) lineEnd = line + std::strlen(line);
        Declaration d;
        if (readDeclaration(line, lineEnd, d)) visit(line, lineEnd, d);
        // Steps over the newline, or stays on the final NUL so that a last line without a newline
        // ends the loop.
        line = *lineEnd ? lineEnd + 1 : lineEnd;
    }
}

// Returns the table's own pointer, not the argument's, so a Switch can keep it after the scanned
// declaration is gone.
const char* switchParameter(const std::string& name) {
    for (const char* p : SwitchParameters)
        if (name == p) return p;
    return nullptr;
}

int32_t trackAt(const timeline::Timeline& timeline, int32_t location) {
    for (int32_t i = 0; i < timeline.trackCount; ++i)
        if (timeline.tracks[i].location == location) return i;
    return -1;
}

// A switch is on while any component of its value is not zero.
bool isOn(int32_t count, const float* components) {
    for (int32_t i = 0; i < count; ++i)
        if (components[i] != 0.0f) return true;
    return false;
}

// Collects with "or", so the switch counts as on if any send during the evaluation carried a
// nonzero component.
struct OnSink final : timeline::UniformSink {
    bool on = false;
    void send(int32_t, int32_t count, const float* components) override { on = on || isOn(count, components); }
};

// A bool switch is known completely from its bit. For other types the bit only says "not zero",
// which could be 0.4 or 1, so they can be fixed only while off.
bool fixes(const Switch& s, bool on) { return s.truth || !on; }

}  // namespace

// A switch's position in the text order is its bit in the key: the third one found is bit 2.
// Switches beyond MaxSwitches stay ordinary uniforms.
SwitchSet switchesOf(const char* text) {
    SwitchSet set;
    forEachDeclaration(text, [&](const char*, const char*, const Declaration& d) {
        const char* name = switchParameter(d.name);
        if (set.count < MaxSwitches && name) set.entries[set.count++] = Switch{name, d.location, d.type == "bool"};
    });
    return set;
}

uint32_t switchKey(const timeline::Timeline& timeline, const SwitchSet& set, int32_t t) {
    uint32_t key = 0;
    for (int32_t i = 0; i < set.count; ++i) {
        const int32_t track = trackAt(timeline, set.entries[i].location);
        // A switch no track drives counts as off.
        if (track < 0) continue;
        OnSink sink;
        timeline::evaluateTrack(timeline, track, t, sink);
        if (sink.on) key |= uint32_t{1} << i;
    }
    return key;
}

// Numbers the bits as the timeline overload does, so keys from both can be compared. A location
// without a value in the frame counts as off.
uint32_t switchKey(const timeline::FrameValues& frame, const SwitchSet& set) {
    uint32_t key = 0;
    for (int32_t i = 0; i < set.count; ++i) {
        const int32_t location = set.entries[i].location;
        if (const float* value = frame.at(location); value && isOn(frame.floats[location], value)) key |= uint32_t{1} << i;
    }
    return key;
}

// Copies the text in stretches, with `copied` marking what is not yet written. With its bit clear,
// "layout(location = 3) uniform bool fog;" becomes "const bool fog = false;". The rest of the line
// and its newline are kept, so line numbers in compile messages still match the base source.
std::string fixedText(const char* text, const SwitchSet& set, uint32_t key) {
    std::string out;
    const char* copied = text;
    forEachDeclaration(text, [&](const char* line, const char*, const Declaration& d) {
        for (int32_t i = 0; i < set.count; ++i) {
            const Switch& s = set.entries[i];
            const bool on = (key >> i) & 1u;
            if (s.location != d.location || !fixes(s, on)) continue;
            const std::string value = s.truth ? (on ? "true" : "false") : d.type + "(0)";
            out.append(copied, line);
            out += "const " + d.type + " " + d.name + " = " + value + ";";
            copied = line + d.end + 1;
        }
    });
    out += copied;
    return out;
}

// Adds the copy for `key` and compiles it; a copy that fails stays, without a program.
bool PassVariants::add(const ShaderPass& base, uint32_t key, std::string& diagnostic) {
    variants.push_back(PassVariant{key, fixedText(base.source, switches, key), base});
    PassVariant& v = variants.back();
    // Set only after the variant is in the vector, because moving a string can move its
    // characters.
    v.pass.source = v.text.c_str();
    // The copied pass still names base's program. Cleared so that 0 can mean "no program of its
    // own".
    v.pass.program = 0;
    return v.pass.compile(diagnostic);
}

// All or nothing: one failed compile releases every copy. The texts are cut with `switches` as it
// stands, so it must already describe base.source. Keys beyond MaxVariants are dropped.
bool PassVariants::build(const ShaderPass& base, const std::vector<uint32_t>& keys, std::string& diagnostic) {
    release();
    variants.reserve(MaxVariants);  // the passes point into their texts, which must not move
    for (uint32_t key : keys) {
        if (variants.size() == MaxVariants) break;
        if (!add(base, key, diagnostic)) {
            release();
            return false;
        }
    }
    builtFrom = base.source;
    return true;
}

const ShaderPass& PassVariants::choose(const ShaderPass& base, const timeline::FrameValues& frame, bool onDemand) {
    if (frame.t < 0 || base.source == nullptr) return base;
    // Compares the pointers, not the text: another source address means the copies belong to a
    // different shader.
    if (builtFrom != base.source) {
        if (!onDemand) return base;
        release();
        switches = switchesOf(base.source);
        builtFrom = base.source;
        variants.reserve(MaxVariants);
    }
    if (switches.count == 0) return base;
    const uint32_t key = switchKey(frame, switches);
    // A key whose compile failed is found here too and falls back to base, so the failure costs
    // one compile, not one per frame.
    for (const PassVariant& v : variants)
        if (v.key == key) return v.pass.program != 0 ? v.pass : base;
    if (!onDemand || variants.size() == MaxVariants) return base;
    std::string diagnostic;
    if (!add(base, key, diagnostic)) return base;  // kept with no program: not tried again
    // The reference stays valid while further variants are added, because the vector never grows
    // past its reserved size; release ends it.
    return variants.back().pass;
}

void PassVariants::release() {
    for (PassVariant& v : variants) v.pass.release();
    variants.clear();
    // With no source recorded, the next on-demand choose scans the switches afresh.
    builtFrom = nullptr;
}
