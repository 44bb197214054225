/*
 * Builds processors that are ready to be timed and picks the style that loads them most. The
 * wrapper type is fixed while the processor is constructed, then densePlayer fills the chain, sets
 * the parameters and composes the melody last. busiestStyle plays each built-in style through such
 * a processor and counts its MIDI events.
 */
#pragma once

// A processor playing a dense 32-slot chain with the composed melody at full intensity and
// complexity, in the plug-in build or in the application, for the real-time benchmarks.

#include "processor/TonvexProcessor.h"

#include <memory>

namespace benchchain
{
enum class Build
{
    plugin,
    application
};

inline constexpr double rate = 48000.0;

inline std::unique_ptr<TonvexProcessor> makeProcessor (Build build)
{
    const auto type = build == Build::plugin ? juce::AudioProcessor::wrapperType_VST3 : juce::AudioProcessor::wrapperType_Standalone;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    // JUCE reads this type in the AudioProcessor constructor, so it is set before make_unique and
    // reset afterwards, or a later processor would inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

inline void setParameter (TonvexProcessor& p, const char* id, float value)
{
    // The value is in the parameter's own units and is scaled to 0..1 for the host call. The id
    // must exist, as the pointer is not checked.
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Everything set, the melody composed; prepareToPlay and the transport are the caller's.
inline std::unique_ptr<TonvexProcessor> densePlayer (Build build, int style)
{
    auto p = makeProcessor (build);
    {
        // A SpinLock is not re-entrant, so the scope releases it before the calls below run more
        // of the processor's code.
        const juce::SpinLock::ScopedLockType sl (p->progressionLock);
        p->progression.count = theory::maxSlots;
        for (int i = 0; i < theory::maxSlots; ++i)
        {
            theory::Slot s;
            // Degrees run 0, 3, 6, 2, 5, 1, 4 and types 0 to 4, so a pair of both comes back only
            // after 35 slots.
            s.degree = (i * 3) % 7;
            s.type = i % 5;
            p->progression.slots[(size_t) i] = s;
        }
    }
    setParameter (*p, "style", (float) style);
    setParameter (*p, "autoMelody", 1.0f);
    setParameter (*p, "underMelody", 1.0f);
    setParameter (*p, "melIntensity", 1.0f);
    setParameter (*p, "melComplexity", 1.0f);
    setParameter (*p, "humanize", 0.5f);
    setParameter (*p, "humanizeVel", 0.5f);
    setParameter (*p, "sync", 0.0f);
    p->regenerateMelody();
    return p;
}

// The style whose eight seconds carry the most events.
inline int busiestStyle()
{
    // Worked out on the first call, which is slow, and kept for later ones.
    static const int busiest = []
    {
        int best = 0;
        size_t most = 0;
        for (int style = 0; style < (int) theory::builtinStyles().size(); ++style)
        {
            auto p = densePlayer (Build::plugin, style);
            p->prepareToPlay (rate, 512);
            p->ownPlaying.store (true);
            // No audio channels: only the MIDI is counted, but the block length is still 512.
            juce::AudioBuffer<float> audio (0, 512);
            juce::MidiBuffer midi;
            size_t events = 0;
            for (int i = 0; i < (int) (8.0 * rate / 512); ++i)
            {
                midi.clear();
                p->processBlock (audio, midi);
                events += (size_t) midi.getNumEvents();
            }
            // On a tie the lower style index stays.
            if (events > most)
            {
                most = events;
                best = style;
            }
        }
        return best;
    }();
    return busiest;
}

inline const char* styleName (int style) { return theory::builtinStyles()[(size_t) style].name.toRawUTF8(); }
} // namespace benchchain
