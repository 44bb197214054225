#pragma once

#include "processor/TonvexProcessor.h"

#include <memory>

namespace offlinetest
{
inline std::unique_ptr<TonvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Standalone)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// Parameters are set through their raw values, as the engine reads them.
inline void set (std::atomic<float>* parameter, float value) { parameter->store (value); }

inline theory::MelodyNote melodyNote (double start, double length, int pitch, int velocity)
{
    theory::MelodyNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.velocity = velocity;
    return n;
}

// A processor playing the default chain in a plain style, without humanising, with a melody.
inline std::unique_ptr<TonvexProcessor> makeSettledProcessor()
{
    auto p = makeProcessor();
    set (p->param.humanize, 0.0f);
    set (p->param.humanizeVel, 0.0f);
    set (p->param.autoMelody, 1.0f);
    p->melodyEvents = { melodyNote (0.0, 1.0, 72, 100), melodyNote (1.5, 0.5, 74, 90), melodyNote (14.0, 4.0, 76, 80) };
    return p;
}
} // namespace offlinetest
