#pragma once

#include "core/DrumSounds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace synth
{
class SamplePack;
}

namespace drums
{

// One row of the kit table; the row index is the value of the drumKit parameter.
struct KitDef
{
    const char* name; // display name, UTF-8, shown through the interface translation
    const char* samplePrefix; // kit word of the pack keys; null for the drum machines
    int32_t model; // 0 sampled, else 808 or 909: every sound synthesised by that machine
    float level; // gain the renderer applies to every hit of the kit
    int32_t variant; // processing after loading: 0 none, 1 pop, 2 hip-hop, 3 IDM, 4 lo-fi
};

enum Variant : int32_t
{
    variantNone = 0,
    variantPop = 1,
    variantHipHop = 2,
    variantIdm = 3,
    variantLoFi = 4
};

inline constexpr int kitCount = 7;

// Built once on first use (thread-safe) and never changed; every reader goes through this.
const std::vector<KitDef>& buildKitTable();
inline const std::vector<KitDef>& kitTable() { return buildKitTable(); }

// Key word of each sound in the pack; the clap has none and is never looked up.
extern const std::array<const char*, theory::drumSoundCount> soundNames;

// Stereo placement of synthesised sounds: 0 left, 0.5 centre, 1 right.
extern const std::array<float, theory::drumSoundCount> soundPans;

inline constexpr int velocityLayers = 3;
inline constexpr int roundRobinTakes = 2;

// One loaded kit: every sound in three velocity layers (0 softest) and two round-robin takes, as
// stereo audio at 44100 Hz. Published kits are never changed, and none of their buffers is empty.
struct Kit
{
    int kitIndex = -1;
    juce::AudioBuffer<float> buffers[theory::drumSoundCount][velocityLayers][roundRobinTakes];

    const juce::AudioBuffer<float>& sound (int s, int layer, int take) const noexcept
    {
        return buffers[s][layer][take];
    }
};

// The samples pack a loader reads from: null or an unmapped pack means none.
using PackSource = std::function<const synth::SamplePack*()>;

// The process-wide pack (found and mapped on the first call).
const synth::SamplePack* processSamplePack();

// Builds every buffer of kit row `kitIndex` (0-6): decoded from the pack where it holds the sound,
// otherwise synthesised, then given the row's processing variant. The pack is asked for only when
// a sampled sound is first looked up. `shouldStop` is polled between buffers; when it answers
// true the half-built kit is dropped and null returned. Null also for an index outside the table.
std::unique_ptr<Kit> buildKit (int kitIndex, const PackSource& pack, const std::function<bool()>& shouldStop = {});

// Decodes one complete Ogg Vorbis file held in memory into two channels (a mono file fills both;
// the file's rate is ignored). The length comes from the audio actually decoded, never from the
// length the file declares, and is limited to maxDecodedSamples. False when the data is not Ogg
// Vorbis or holds no audio; `out` is then left empty.
bool decodeDrumSample (const void* data, size_t size, juce::AudioBuffer<float>& out);

inline constexpr int maxDecodedSamples = 30 * 44100;

// Changes pitch and length together by linear interpolation: +st shortens and raises.
void resampleSemitones (juce::AudioBuffer<float>& buffer, double semitones);

// The building blocks of the processing variants; each works on every channel.
namespace processing
{
void fadeOut (juce::AudioBuffer<float>& b, int end, int fade);
void highPass (juce::AudioBuffer<float>& b, double cornerHz);
void lowPass (juce::AudioBuffer<float>& b, double cornerHz);
void saturate (juce::AudioBuffer<float>& b, double k);
void gain (juce::AudioBuffer<float>& b, double g);
void quantise (juce::AudioBuffer<float>& b, double q);
void crush (juce::AudioBuffer<float>& b, double q);
void addLayer (juce::AudioBuffer<float>& b, const std::vector<float>& layer, double level);

// Generated kick layers mixed under sampled kicks.
void kick909Layer (std::vector<float>& out, int layer, int take);
void kick808Layer (std::vector<float>& out, int layer, int take);

// Applies the steps of `variant` for `sound`, in order; sounds a variant does not list stay as they are.
void applyVariant (juce::AudioBuffer<float>& b, int variant, int sound, int layer, int take);
} // namespace processing

} // namespace drums
