// Programs with their switches fixed. A switch is an animated parameter that turns work on or
// off: a Bool, or a number or vector that does nothing while it rests at zero. A pass draws, for
// the values its switches have at the frame's time, a copy of its program in which those values
// are constants, so the compiler drops the work they turn off. The program with uniforms stays
// the fallback for values no copy was built for. On a software rasteriser this is the only way to
// skip such work: it runs both sides of every branch and at least one trip of every loop.
#pragma once

#include "render/shader_pass.h"
#include "timeline/frame_values.h"
#include "timeline/timeline.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The parameters that act as switches wherever a program declares them as uniforms.
inline constexpr const char* SwitchParameters[] = {
    // the figures
    "aman_2D_mode_qx_bool",  // flat, unlit side view instead of the lit scene
    "aman_ceiling_qx_bool",  // the tube over the field
    "aman_domrep_qx_bool",   // the field of figures instead of one
    "aman_mirror_qx_bool",
    "aman_hand_up_left",
    "aman_hand_up_right",
    "aman_hand_up_solo_qx_bool",
    "aman_eye_switch_qx_bool",
    "aman_glow_single_qx_bool",
    // the floor, the sky, the pictures laid over the scenes
    "main_ground_plane_enabled_qx_bool",
    "plate_show_color_qx_bool",
    "plate_show_single1_qx_bool",
    "plate_show_single2_qx_bool",
    "sky_sun_enabled_qx_bool",
    "overlay_visible_qx_loves_mirova_qx_bool",  // the banner
    "overlay_visible_are_you_ready_qx_float",   // the words
    // the post passes
    "post_disable_godrays_qx_bool",
    "post_godray_intesity_qx_float",
    "post_image_distortion",  // row jitter
    "post_gradient_alpha_qx_float",
    "post_strobo",
    "post_hustensaft_offset_qx_vec2",  // the second copy of the double image
    "post_scanlines",
};

constexpr int32_t MaxSwitches = 16;  // per program
// Per program. The show's most varied, the figures, reaches about 40 sets of values: the 24 held
// longest cover 95 % of its time; the rest draw with the fallback.
constexpr int32_t MaxVariants = 24;

struct Switch {
    const char* name;  // one of SwitchParameters
    int32_t location;  // uniform location
    bool truth;        // a Bool: fixed at either value; anything else only at zero
};

struct SwitchSet {
    int32_t count = 0;
    Switch entries[MaxSwitches];
};

// The switch parameters that `text` declares as located uniforms ("layout(location = N) uniform
// <type> <name>;" at the start of a line, as the parameter block writes them).
SwitchSet switchesOf(const char* text);

// Bit i: switch i of `set` is on (not zero) at t in `timeline`. A switch without a track reads off.
uint32_t switchKey(const timeline::Timeline& timeline, const SwitchSet& set, int32_t t);
// The same read from the values of a frame, which hold what the timeline gives at their time.
uint32_t switchKey(const timeline::FrameValues& frame, const SwitchSet& set);

// `text` with the declaration of every switch that `key` fixes replaced by a constant of its value
// on the same line, so line numbers in messages stay those of the program.
std::string fixedText(const char* text, const SwitchSet& set, uint32_t key);

struct PassVariant {
    uint32_t key;
    std::string text;  // what `pass` runs
    ShaderPass pass;
};

// The fixed copies of one pass's program.
struct PassVariants {
    SwitchSet switches;
    const char* builtFrom = nullptr;  // the program text the copies were made from
    std::vector<PassVariant> variants;

    // Makes and compiles a copy for every distinct key in `keys` (at most MaxVariants), replacing
    // those built before. Answers false with the compiler's message in `diagnostic`.
    bool build(const ShaderPass& base, const std::vector<uint32_t>& keys, std::string& diagnostic);
    // The copy for the values of `frame`, or `base` when there is none (or the frame has no time,
    // so no values). Copies made from another text than base's are dropped first. With `onDemand`
    // a copy missing for those values is made then (a program edited while the show plays);
    // without, nothing is compiled or allocated.
    const ShaderPass& choose(const ShaderPass& base, const timeline::FrameValues& frame, bool onDemand);
    void release();

private:
    bool add(const ShaderPass& base, uint32_t key, std::string& diagnostic);
};

// The distinct keys of `set` that `timeline` reaches at the times from `from` to `to` (MilliBeats,
// inclusive) in steps of `step` at which `counts(t)` holds, the longest held first (of equals,
// the first reached).
template <class Counts>
std::vector<uint32_t> reachedKeys(const timeline::Timeline& timeline, const SwitchSet& set, int32_t from, int32_t to,
                                  int32_t step, Counts counts) {
    std::vector<uint32_t> keys;
    std::vector<int32_t> held;
    if (set.count == 0) return keys;
    for (int32_t t = from; t <= to; t += step) {
        if (!counts(t)) continue;
        const uint32_t key = switchKey(timeline, set, t);
        size_t k = 0;
        while (k < keys.size() && keys[k] != key) ++k;
        if (k == keys.size()) {
            keys.push_back(key);
            held.push_back(0);
        }
        ++held[k];
    }
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return held[a] > held[b]; });
    std::vector<uint32_t> sorted;
    for (size_t i : order) sorted.push_back(keys[i]);
    return sorted;
}
