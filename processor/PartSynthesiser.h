#pragma once

// The synthesiser of one part (chords, bass, melody). The framework's voice stealing empties and
// regrows its list of candidate voices on every steal, which allocates on the audio thread each
// time a dense part runs out of voices; this one chooses the voice by the same rules from a list of
// fixed size.

#include <juce_audio_basics/juce_audio_basics.h>

namespace mixing
{

class PartSynthesiser : public juce::Synthesiser
{
public:
    // The most voices a part synthesiser is given; voices beyond it are never stolen.
    static constexpr int maxVoices = 64;

protected:
    // The oldest voice playing the note; else the oldest released voice, the oldest voice without a
    // key down, the oldest voice at all, in that order, sparing the lowest and the highest held
    // notes; when only those are left, the highest (the lowest when only one note is held).
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
};

} // namespace mixing
