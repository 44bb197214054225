#pragma once

#include "core/DrumStyles.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace theory
{

// One drum hit before humanising.
struct DrumHit
{
    int32_t sound = drumKick; // drum sound index; drumCrash is the crash
    float factor = 0.0f; // velocity factor 0..1
    double time = 0.0; // quarter notes on the caller's timeline
};

// Called once per hit, in the order of production.
using DrumHitCallback = void (*) (void* context, const DrumHit& hit);

// Produces the hits of `style` whose times t satisfy from <= t < to, bars ascending, steps
// ascending, lanes in the style's order. Bar b starts at originTime + (b - originBar) * barBeats.
// Keeps no state and never allocates: the same window always yields the same hits, and it
// may run on the audio thread. Non-finite or non-positive bar lengths yield no hits.
void drumHits (const DrumStyle& style,
               double from, double to,
               double barBeats, double beatLength,
               double originTime, double originBar,
               double progressionBars,
               float complexity, float swingAmount,
               DrumHitCallback onHit, void* context) noexcept;

// Same, with any callable taking a const DrumHit& (a lambda); it is called in place, never stored.
template <typename OnHit, typename = std::enable_if_t<std::is_invocable_v<OnHit&, const DrumHit&>>>
void drumHits (const DrumStyle& style,
               double from, double to,
               double barBeats, double beatLength,
               double originTime, double originBar,
               double progressionBars,
               float complexity, float swingAmount,
               OnHit&& onHit) noexcept
{
    using Fn = std::remove_reference_t<OnHit>;
    drumHits (
        style, from, to, barBeats, beatLength, originTime, originBar, progressionBars, complexity, swingAmount,
        [] (void* context, const DrumHit& hit)
        { (*static_cast<Fn*> (context)) (hit); },
        const_cast<void*> (static_cast<const void*> (std::addressof (onHit))));
}

// Same, writing into a caller's array: the first `capacity` hits are stored; the result is the
// number of hits the window holds, which may exceed `capacity`.
int drumHits (const DrumStyle& style,
              double from, double to,
              double barBeats, double beatLength,
              double originTime, double originBar,
              double progressionBars,
              float complexity, float swingAmount,
              DrumHit* out, int capacity) noexcept;

// The General MIDI note of a hit, its sound index held to the table.
constexpr int drumHitNote (const DrumHit& hit) noexcept { return drumGmNote (hit.sound); }

// Humanised velocity 1..127 of a hit's factor, from a draw r in [0, 1) and the humanise amount.
int drumHitVelocity (float factor, float r, float humanizeVel) noexcept;

// Humanised time of a hit, from a draw r in [0, 1) taken after the velocity's draw.
double drumHitTime (double time, double r, float humanize) noexcept;

} // namespace theory
