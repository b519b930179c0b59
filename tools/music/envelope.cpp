/*
 * Moves a level by one step per sample; reaching the target, not a sample counter, ends the
 * attack, decay and release. The constructor turns times into steps once. `next` moves first and
 * checks afterwards, clamping to the target before the stage changes.
 */
#include "tools/music/envelope.h"

#include <algorithm>
#include <cmath>

namespace music {
namespace {

// Coefficient that covers about 99 % of the distance in `seconds`.
float approachCoeff(float seconds, float sampleRate) {
    return 1.0f - std::exp(-4.6f / std::max(seconds * sampleRate, 1.0f));
}

constexpr float Overshoot = 0.01f;  // how far past its target an exponential stage aims

}  // namespace

Envelope::Envelope(float attack, float decay, float sustainLevel, float release, float sampleRate)
    : sustain(std::clamp(sustainLevel, 0.0f, 1.0f)),
      attackStep(1.0f / (std::max(attack, MinimumAttack) * sampleRate)),
      decayCoeff(approachCoeff(std::max(decay, MinimumRelease), sampleRate)),
      releaseCoeff(approachCoeff(std::max(release, MinimumRelease), sampleRate)) {}

float Envelope::next() {
    switch (stage) {
        case Attack:
            level += attackStep;
            if (level >= 1) level = 1, stage = Decay;
            break;
        case Decay:
            // With sustain 0.5 this aims at 0.49, so the level crosses 0.5 and the stage ends;
            // aimed at 0.5 itself, it would only creep closer.
            level += (sustain - Overshoot - level) * decayCoeff;
            if (level <= sustain) level = sustain, stage = Sustain;
            break;
        case Sustain:
            break;
        case Release:
            level += (-Overshoot - level) * releaseCoeff;
            if (level <= 0) level = 0, stage = Done;
            break;
        case Done:
            level = 0;
            break;
    }
    return level;
}

}  // namespace music
