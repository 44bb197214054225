#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The two deliverables share one compiled library. What differs between them is decided here, once,
// from the wrapper type the framework reports at run time.
namespace deliverable
{
enum class Kind
{
    application, // "Quellory": own window, audio and MIDI devices, built-in sound, hosted instrument
    plugin // "Quellory MIDI": MIDI effect, no audio, parts sent as MIDI to the host
};

/** The deliverable's name in logs and test output. */
inline const char* kindName (Kind k) noexcept
{
    return k == Kind::application ? "application" : "plugin";
}

template <typename Stream>
auto operator<< (Stream& stream, Kind k) -> decltype (stream << "")
{
    return stream << kindName (k);
}

inline Kind kindOf (juce::AudioProcessor::WrapperType wrapper) noexcept
{
    return wrapper == juce::AudioProcessor::wrapperType_Standalone ? Kind::application : Kind::plugin;
}

// The wrapper type of the processor about to be constructed; valid inside the processor's constructor.
inline Kind kindBeingCreated() noexcept
{
    return kindOf (juce::PluginHostType::getPluginLoadedAs());
}

inline const char* productName (Kind k) noexcept { return k == Kind::application ? "Quellory" : "Quellory MIDI"; }
inline const char* pluginCode (Kind k) noexcept { return k == Kind::application ? "Qlry" : "Qlrm"; }
inline bool hasAudioOutput (Kind k) noexcept { return k == Kind::application; }
inline bool hostsInstruments (Kind k) noexcept { return k == Kind::application; }
inline bool recordsTakes (Kind k) noexcept { return k == Kind::application; }
inline bool playsDrums (Kind k) noexcept { return k == Kind::application; }
inline bool hasDeviceSettings (Kind k) noexcept { return k == Kind::application; }
inline bool alertsMissingSamples (Kind k) noexcept { return k == Kind::application; }
} // namespace deliverable
