// ADSR envelope without jumps: every stage starts from the level the previous one reached. The
// attack rises linearly; decay and release approach their targets exponentially but aim a little
// past them, so they arrive in finite time and the level never steps.
#pragma once

#include <cstdint>

namespace music {

constexpr float MinimumAttack = 0.001f;   // seconds; a shorter attack would click
constexpr float MinimumRelease = 0.004f;  // seconds; a shorter release would click

struct Envelope {
    enum Stage { Attack, Decay, Sustain, Release, Done };

    float sustain = 1;        // level held while the gate is on
    float attackStep = 0;     // level per sample
    float decayCoeff = 0;     // fraction of the remaining distance per sample
    float releaseCoeff = 0;   // fraction of the remaining distance per sample
    Stage stage = Attack;
    float level = 0;

    // Times in seconds; attack and release are lengthened to their minimum.
    Envelope(float attack, float decay, float sustainLevel, float release, float sampleRate);

    void gateOff() { stage = level > 0 ? Release : Done; }
    void gateOn() { stage = Attack; }  // retrigger: rises from the current level
    float next();
};

}  // namespace music
