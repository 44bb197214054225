#include "processor/PartSynthesiser.h"

#include <utility>
#include <array>

namespace mixing
{

juce::SynthesiserVoice* PartSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                           int midiNoteNumber) const
{
    std::array<juce::SynthesiserVoice*, maxVoices> usable {};
    int count = 0;
    juce::SynthesiserVoice* low = nullptr; // lowest note still held (released notes are not spared)
    juce::SynthesiserVoice* top = nullptr; // highest note still held

    for (auto* voice : voices)
    {
        if (count >= maxVoices || !voice->canPlaySound (soundToPlay))
            continue;
        usable[(size_t) count++] = voice;

        if (!voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    if (count == 0)
        return nullptr;

    // Oldest first; equal starts keep the order of the voice list. An insertion sort: a handful of
    // voices, and no temporary buffer as the standard stable sort would allocate.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && usable[(size_t) j]->wasStartedBefore (*usable[(size_t) j - 1]); --j)
            std::swap (usable[(size_t) j], usable[(size_t) j - 1]);

    if (top == low)
        top = nullptr; // one held note: it is the one spared

    const auto first = [&] (auto&& wanted) -> juce::SynthesiserVoice*
    {
        for (int i = 0; i < count; ++i)
            if (wanted (usable[(size_t) i]))
                return usable[(size_t) i];
        return nullptr;
    };
    const auto spared = [&] (const juce::SynthesiserVoice* v)
    { return v == low || v == top; };

    if (auto* found = first ([&] (const juce::SynthesiserVoice* v)
                             { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return found;
    if (auto* found = first ([&] (const juce::SynthesiserVoice* v)
                             { return !spared (v) && v->isPlayingButReleased(); }))
        return found;
    if (auto* found = first ([&] (const juce::SynthesiserVoice* v)
                             { return !spared (v) && !v->isKeyDown(); }))
        return found;
    if (auto* found = first ([&] (const juce::SynthesiserVoice* v)
                             { return !spared (v); }))
        return found;
    if (top != nullptr)
        return top;
    return low != nullptr ? low : usable[0];
}

} // namespace mixing
