/*
 * Builds whole drum kits: for each sound, velocity layer and take it decodes a sample from the
 * pack or, without one, synthesizes the hit, then runs the kit's processing variant over the
 * result. Kits, sound names, pans and variant rules are tables, so the code itself holds no case
 * for a single kit. An empty buffer is the signal between the two sources: decoding leaves it
 * empty on failure, and synthesis fills whatever is still empty. Both sources give two channels,
 * which the processing keeps. A stop callback is asked before each buffer, and a stopped build
 * returns null instead of a partial kit.
 */
#include "instruments/DrumKits.h"

#include "instruments/DrumSynthesis.h"
#include "instruments/SamplesPack.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace drums
{
namespace
{
constexpr double halfPi = 1.5707963267948966192313216916398;

// clang-format off
//                   name                  samplePrefix  model  level  variant
constexpr KitDef kitRows[kitCount] = {
    { "Живые барабаны",    "ac",         0,   0.62f, variantNone   },
    { "Лоу-фай барабаны",  "lofi",       0,   0.72f, variantLoFi   },
    { "Драм-машина 808",   nullptr,      808, 0.26f, variantNone   },
    { "Драм-машина 909",   nullptr,      909, 0.28f, variantNone   },
    { "Pop",               "ac",         0,   0.42f, variantPop    },
    { "Hip-Hop",           "lofi",       0,   0.27f, variantHipHop },
    { "IDM",               "ac",         0,   0.25f, variantIdm    },
};
// clang-format on

// The tambourine, cowbell, shaker, conga and claves are shared by every sampled kit.
constexpr const char* sharedPercussionWord = "perc";
// Used as a threshold: each sound at or above this index takes the shared word, so a sound with
// samples of its own per kit must come before it.
constexpr int firstSharedPercussion = theory::drumTambourine;

//==============================================================================================
// Processing variants, kept as data that reads like their table.

enum class Op : uint8_t
{
    end,
    addKick909,
    addKick808,
    addClap,
    fadeOut,
    highPass,
    lowPass,
    saturate,
    gain,
    quantise,
    crush,
    pitch
};

// One processing step with up to two parameters. A default Step is Op::end, so the unused tail of
// a rule's array terminates the rule by itself.
struct Step
{
    Op op = Op::end;
    double a = 0.0, b = 0.0;
};

// These builders only record a step. The functions in `processing` with the same names do the
// work, and inside that namespace the unqualified names mean those.
constexpr Step addKick909 (double level) { return { Op::addKick909, level }; }
constexpr Step addKick808 (double level) { return { Op::addKick808, level }; }
constexpr Step addClap (double level) { return { Op::addClap, level }; }
// Both figures count samples per channel: where the sound ends, and how long the ramp before that
// end is.
constexpr Step fadeOut (double end, double fade) { return { Op::fadeOut, end, fade }; }
constexpr Step highPassStep (double hz) { return { Op::highPass, hz }; }
constexpr Step lowPassStep (double hz) { return { Op::lowPass, hz }; }
constexpr Step saturate (double k) { return { Op::saturate, k }; }
constexpr Step gain (double g) { return { Op::gain, g }; }
constexpr Step quantise (double q) { return { Op::quantise, q }; }
constexpr Step crush (double q) { return { Op::crush, q }; }
constexpr Step pitch (double semitones) { return { Op::pitch, semitones }; }

// Bit s stands for sound s, so { 4, 5, 6 } gives 16 + 32 + 64 = 112. Indexes must stay within
// 0..31.
constexpr uint32_t sounds (std::initializer_list<int> list)
{
    uint32_t mask = 0;

    for (const int s : list)
        mask |= 1u << s;

    return mask;
}

// Both ends are included: 7 to 16 sets ten bits.
constexpr uint32_t soundRange (int first, int last)
{
    uint32_t mask = 0;

    for (int s = first; s <= last; ++s)
        mask |= 1u << s;

    return mask;
}

struct VariantRule
{
    int32_t variant;
    uint32_t sounds;
    // Seven is the length of the longest rule, the lo-fi one for sounds 1 and 3. It leaves no room
    // for an end step, so the loop over the array must be able to finish by itself.
    std::array<Step, 7> steps;
};

constexpr int pop = variantPop, hipHop = variantHipHop, idm = variantIdm, lofi = variantLoFi;

// Fade figures in seconds: 30869 = 0.7 less one sample, 24255 = 0.55, 22050 = 0.5, 19845 = 0.45,
// 18522 = 0.42, 14112 = 0.32, 13230 = 0.3, 11025 = 0.25, 9702 = 0.22, 8820 = 0.2, 5292 = 0.12,
// 3969 = 0.09, 2205 = 0.05, 35280 = 0.8; fades 4410 = 0.1, 3528 = 0.08, 1764 = 0.04, 882 = 0.02, 441 = 0.01.
// clang-format off
const VariantRule variantRules[] = {
    // variant sounds                          steps, in order
    { pop,    sounds ({ 0 }),                  { addKick909 (0.25), fadeOut (19845, 1764), highPassStep (30), saturate (1.6) } },
    { pop,    sounds ({ 1 }),                  { addClap (0.35), fadeOut (22050, 1764), saturate (1.4) } },
    { pop,    sounds ({ 4, 5, 6 }),            { highPassStep (2500), saturate (1.3) } },
    { pop,    sounds ({ 7, 8 }),               { fadeOut (30869, 1764) } },

    { hipHop, sounds ({ 0 }),                  { addKick808 (0.55), fadeOut (24255, 1764), saturate (2.0), lowPassStep (5000), quantise (2048) } },
    { hipHop, sounds ({ 1, 2, 3 }),            { pitch (-1.5), saturate (1.8), lowPassStep (6000), quantise (2048) } },
    { hipHop, sounds ({ 4, 5, 6 }),            { lowPassStep (7000), gain (0.8), quantise (2048) } },
    { hipHop, soundRange (7, 16),              { quantise (2048) } },

    { idm,    sounds ({ 0 }),                  { addKick909 (0.6), fadeOut (13230, 1764), highPassStep (40), saturate (3.0) } },
    { idm,    sounds ({ 1 }),                  { pitch (+4), fadeOut (9702, 882), highPassStep (180), saturate (2.2) } },
    { idm,    sounds ({ 2, 3 }),               { pitch (+7), fadeOut (5292, 441), crush (128) } },
    { idm,    sounds ({ 4, 5 }),               { pitch (+5), fadeOut (2205, 441), highPassStep (6000) } },
    { idm,    sounds ({ 6 }),                  { pitch (+5), fadeOut (11025, 441), highPassStep (6000) } },
    { idm,    sounds ({ 7, 8, 15 }),           { pitch (+7), fadeOut (8820, 882), saturate (1.5) } },
    { idm,    sounds ({ 9, 10 }),              { pitch (+3), fadeOut (35280, 1764) } },

    { lofi,   sounds ({ 0 }),                  { addKick808 (0.22), fadeOut (18522, 3528), lowPassStep (1800), saturate (1.5), crush (1024), lowPassStep (6500) } },
    { lofi,   sounds ({ 1, 3 }),               { pitch (-2), highPassStep (140), lowPassStep (3800), fadeOut (14112, 4410), saturate (1.7), crush (1024), lowPassStep (6500) } },
    { lofi,   sounds ({ 2 }),                  { pitch (-1), lowPassStep (4200), saturate (1.4), crush (1024), lowPassStep (6500) } },
    { lofi,   sounds ({ 4, 5 }),               { lowPassStep (4800), highPassStep (300), gain (0.62), fadeOut (3969, 1764), crush (1024), lowPassStep (6500) } },
    { lofi,   sounds ({ 6 }),                  { lowPassStep (4800), highPassStep (300), gain (0.62), crush (1024), lowPassStep (6500) } },
    { lofi,   sounds ({ 9, 10 }),              { lowPassStep (5000), gain (0.6), crush (1024), lowPassStep (6500) } },
    { lofi,   sounds ({ 12, 14 }),             { lowPassStep (5000), gain (0.5), crush (1024), lowPassStep (6500) } },
    { lofi,   sounds ({ 7, 8, 11, 13, 15, 16 }), { crush (1024), lowPassStep (6500) } },
};
// clang-format on

double roundToStep (double x, double q) noexcept
{
    // Snaps to a grid of 1/q: with q = 128, 0.3 becomes 38.4, then 38, and comes back as 0.296875.
    return std::round (x * q) / q; // std::round takes halves away from zero
}

// Replaces each sample by fn of itself, computed in double and narrowed on storing. It suits only
// steps that need no neighbouring samples.
template <typename Fn>
void forEachSample (juce::AudioBuffer<float>& b, Fn fn)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        auto* x = b.getWritePointer (ch);

        for (int i = 0; i < b.getNumSamples(); ++i)
            x[i] = (float) fn ((double) x[i]);
    }
}

//==============================================================================================
// Ogg Vorbis straight from memory (the pack's mapping), without a copy.

struct MemorySource
{
    // Borrowed, not owned: the bytes must outlive the decoder that reads them.
    const unsigned char* data;
    size_t size;
    // Stays within 0..size; readMemory subtracts it from the size without a check and relies on
    // that.
    size_t position;
};

size_t readMemory (void* destination, size_t size, size_t count, void* source)
{
    auto& s = *static_cast<MemorySource*> (source);

    // Keeps the division below from dividing by zero.
    if (size == 0)
        return 0;

    // Only whole items are delivered: with 10 bytes left and items of 4, at most 2 are copied and
    // 2 bytes stay unread.
    const size_t items = std::min (count, (s.size - s.position) / size);
    std::memcpy (destination, s.data + s.position, items * size);
    s.position += items * size;
    return items;
}

int seekMemory (void* source, ogg_int64_t offset, int whence)
{
    auto& s = *static_cast<MemorySource*> (source);
    const auto size = (ogg_int64_t) s.size;
    // Anything other than SEEK_SET and SEEK_CUR counts from the end.
    const ogg_int64_t base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? (ogg_int64_t) s.position : size);

    // Compared before adding, so no offset a damaged file provokes can overflow.
    if (offset < -base || offset > size - base)
        return -1;

    // The end itself is a legal target: at 90 of 100 bytes, moving by 10 succeeds and the next
    // read gives nothing, while moving by 11 is refused.
    s.position = (size_t) (base + offset);
    return 0;
}

long tellMemory (void* source)
{
    return (long) static_cast<MemorySource*> (source)->position;
}
} // namespace

//==============================================================================================

const std::vector<KitDef>& buildKitTable()
{
    static const std::vector<KitDef> table (std::begin (kitRows), std::end (kitRows));
    return table;
}

// clang-format off
const std::array<const char*, theory::drumSoundCount> soundNames {
    "kick", "snare", "rim", nullptr, "hhc", "hhp", "hho", "toml", "tomh",
    "crash", "ride", "bell", "tamb", "cowbell", "shaker", "conga", "claves"
};

// 0 is hard left and 1 hard right. Used for synthesized hits only; a decoded sample keeps its own
// stereo image.
const std::array<float, theory::drumSoundCount> soundPans {
    0.5f, 0.5f, 0.45f, 0.5f, 0.62f, 0.62f, 0.62f, 0.35f, 0.62f,
    0.3f, 0.7f, 0.7f, 0.4f, 0.55f, 0.6f, 0.35f, 0.65f
};
// clang-format on

const synth::SamplePack* processSamplePack()
{
    // The address of a reference, so never null; whether the pack can be read is asked later
    // through isMapped().
    return &synth::loadSamplePack();
}

bool decodeDrumSample (const void* data, size_t size, juce::AudioBuffer<float>& out)
{
    // Emptied first, so that every failure below leaves an empty buffer, which buildKit takes as
    // the order to synthesize.
    out.setSize (0, 0);

    if (data == nullptr || size == 0)
        return false;

    MemorySource source { static_cast<const unsigned char*> (data), size, 0 };
    // No close callback, because the memory belongs to the caller and ov_clear has nothing of it
    // to release.
    const ov_callbacks callbacks { readMemory, seekMemory, nullptr, tellMemory };
    OggVorbis_File file;

    if (ov_open_callbacks (&source, &file, nullptr, 0, callbacks) != 0)
        return false; // vorbisfile has already cleaned up after a failed open

    // The stream's declared length (its last granule position) may lie; the buffers grow only with
    // audio really decoded, up to a ceiling far above any drum hit.
    std::vector<float> left, right;
    int bitstream = 0;

    while (left.size() < (size_t) maxDecodedSamples)
    {
        float** pcm = nullptr;
        // The returned pointers refer to the decoder's own buffers and hold only until the next
        // call, so the samples are copied in this same pass.
        const long got = ov_read_float (&file, &pcm, 4096, &bitstream);

        if (got == OV_HOLE)
            continue; // a gap in the data; decoding resumes after it

        // Zero is the end of the stream and other negative values are errors; what was decoded
        // before an error is kept.
        if (got <= 0 || pcm == nullptr)
            break;

        // Asked again for each block, since a chained stream may change its channel count midway.
        const vorbis_info* info = ov_info (&file, -1);

        if (info == nullptr || info->channels < 1)
            break;

        // Cuts the last block so that the total stops exactly at the ceiling.
        const auto n = (size_t) std::min<long> (got, (long) ((size_t) maxDecodedSamples - left.size()));
        left.insert (left.end(), pcm[0], pcm[0] + n);
        // A mono stream feeds channel 0 to both sides; channels past the second are dropped.
        const float* second = pcm[info->channels > 1 ? 1 : 0];
        right.insert (right.end(), second, second + n);
    }

    // Every way out of the loop passes here, so the decoder's memory is freed after an error as
    // well.
    ov_clear (&file);

    if (left.empty())
        return false;

    out.setSize (2, (int) left.size());
    out.copyFrom (0, 0, left.data(), (int) left.size());
    out.copyFrom (1, 0, right.data(), (int) right.size());
    return true;
}

// Changes pitch by reading the samples faster or slower, so the length changes too: +12 semitones
// gives a ratio of 2 and turns 1000 samples into 500, and -12 turns them into 2000.
void resampleSemitones (juce::AudioBuffer<float>& buffer, double semitones)
{
    const int length = buffer.getNumSamples();

    // An empty buffer has no last sample for the clamping below to fall back on.
    if (length == 0)
        return;

    const double ratio = std::pow (2.0, semitones / 12.0);
    // Rounded down, but a very short sound keeps at least one sample.
    const int newLength = std::max (1, (int) std::floor ((double) length / ratio));
    juce::AudioBuffer<float> result (buffer.getNumChannels(), newLength);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        float* y = result.getWritePointer (ch);

        for (int j = 0; j < newLength; ++j)
        {
            // Linear interpolation: with a ratio of 1.5, output sample 3 reads position 4.5,
            // halfway between inputs 4 and 5.
            const double p = j * ratio;
            const auto i = (int64_t) std::floor (p);
            const double a = x[std::min<int64_t> (i, length - 1)];
            // The right neighbour may lie past the end when pitching down; the last sample then
            // stands in for it.
            const double c = x[std::min<int64_t> (i + 1, length - 1)];
            y[j] = (float) (a + (c - a) * (p - (double) i));
        }
    }

    // Replaces the storage, so channel pointers taken before this call are no longer valid.
    buffer = std::move (result);
}

namespace processing
{
// Cuts the sound at `end` and ramps down to the cut. For 30000 samples with end 22050 and fade
// 1764, samples 20286 to 22049 are ramped and the rest is dropped.
void fadeOut (juce::AudioBuffer<float>& b, int end, int fade)
{
    const int kept = std::min (b.getNumSamples(), end);
    // A sound shorter than the fade is ramped over its whole length. At length 0 the loop below
    // does not run, so nothing is divided by zero.
    const int length = std::min (kept, fade);

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        auto* x = b.getWritePointer (ch);

        // The factor runs from 1 down to 1 / length, not quite to zero.
        for (int k = 0; k < length; ++k)
            x[kept - length + k] = (float) (x[kept - length + k] * (1.0 - (double) k / length));
    }

    // The third argument keeps the samples while the buffer is shortened.
    b.setSize (b.getNumChannels(), kept, true);
}

void highPassStep (juce::AudioBuffer<float>& b, double cornerHz)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        drums::highPass (b.getWritePointer (ch), b.getNumSamples(), cornerHz);
}

void lowPassStep (juce::AudioBuffer<float>& b, double cornerHz)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        drums::lowPass (b.getWritePointer (ch), b.getNumSamples(), cornerHz);
}

void saturate (juce::AudioBuffer<float>& b, double k)
{
    // Dividing by tanh (k) maps full scale to full scale while lifting quieter samples: with k =
    // 2, 1.0 stays 1.0 and 0.5 becomes about 0.79. k must not be zero, as tanh (0) is the divisor
    // then.
    const double fullScale = std::tanh (k);
    forEachSample (b, [=] (double x)
                   { return std::tanh (k * x) / fullScale; });
}

void gain (juce::AudioBuffer<float>& b, double g)
{
    forEachSample (b, [=] (double x)
                   { return g * x; });
}

void quantise (juce::AudioBuffer<float>& b, double q)
{
    forEachSample (b, [=] (double x)
                   { return roundToStep (x, q); });
}

void crush (juce::AudioBuffer<float>& b, double q)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        auto* x = b.getWritePointer (ch);
        const int n = b.getNumSamples();

        for (int i = 0; i + 1 < n; i += 2)
            x[i] = x[i + 1] = (float) roundToStep (x[i], q);

        // With an odd length the last sample has no partner and is only rounded.
        if (n % 2 != 0)
            x[n - 1] = (float) roundToStep (x[n - 1], q);
    }
}

void addLayer (juce::AudioBuffer<float>& b, const std::vector<float>& layer, double level)
{
    const int n = (int) layer.size();

    // Grows but never shrinks: the existing sound is kept and the added part is cleared, so a
    // longer layer rings on over silence.
    if (b.getNumSamples() < n)
        b.setSize (b.getNumChannels(), n, true, true);

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        auto* x = b.getWritePointer (ch);

        // The layer is mono and goes into each channel at the same level, so it sits in the
        // centre.
        for (int i = 0; i < n; ++i)
            x[i] = (float) (x[i] + level * layer[(size_t) i]);
    }
}

void kick909Layer (std::vector<float>& out, int layer, int take)
{
    const KickRecipe recipe { 22050, 52.0, take == 0 ? 118.0 : 120.03999, 0.035, 0.22, true, 0.25, 0.004 };
    // The seed depends on layer and take alone (layer 2, take 1 gives 1234 + 26 + 7 = 1267), so a
    // rebuilt kit gets the same seeds again.
    synthesizeKick (out, recipe, drumAmplitude (layer), drumBrightness (layer),
                    1234u + 13u * (uint32_t) layer + 7u * (uint32_t) take);
}

void kick808Layer (std::vector<float>& out, int layer, int take)
{
    const KickRecipe recipe { 39690, 46.0, take == 0 ? 79.0 : 80.49999, 0.05, 0.45, false, 0.08, 0.002 };
    synthesizeKick (out, recipe, drumAmplitude (layer), drumBrightness (layer),
                    1234u + 13u * (uint32_t) layer + 7u * (uint32_t) take);
}

// Runs the first rule that matches both variant and sound, then stops. Where no rule matches, the
// buffer stays as it is, as with sound 3 in the pop variant.
void applyVariant (juce::AudioBuffer<float>& b, int variant, int sound, int layer, int take)
{
    // Also keeps the shift below within the width of the mask.
    if (sound < 0 || sound >= theory::drumSoundCount)
        return;

    // Scratch space for the generated layers, reused from step to step.
    std::vector<float> generated;

    for (const auto& rule : variantRules)
    {
        if (rule.variant != variant || (rule.sounds & (1u << sound)) == 0)
            continue;

        // The order matters: a fade after a pitch step counts samples of the already resampled
        // sound, and a layer added first passes through all later steps.
        for (const auto& step : rule.steps)
        {
            switch (step.op)
            {
                // Leaves the function, not just the switch, since no later rule may apply.
                case Op::end: return;
                case Op::addKick909:
                    kick909Layer (generated, layer, take);
                    addLayer (b, generated, step.a);
                    break;
                case Op::addKick808:
                    // The lo-fi kick's loudest layer reuses the middle layer's generated kick.
                    kick808Layer (generated, variant == variantLoFi ? std::min (layer, 1) : layer, take);
                    addLayer (b, generated, step.a);
                    break;
                case Op::addClap:
                    // The clap comes from the 909 model whatever the kit's own sound source is.
                    synthesizeDrum (generated, 909, theory::drumClap, layer, take);
                    addLayer (b, generated, step.a);
                    break;
                case Op::fadeOut: fadeOut (b, (int) step.a, (int) step.b); break;
                case Op::highPass: highPassStep (b, step.a); break;
                case Op::lowPass: lowPassStep (b, step.a); break;
                case Op::saturate: saturate (b, step.a); break;
                case Op::gain: gain (b, step.a); break;
                case Op::quantise: quantise (b, step.a); break;
                case Op::crush: crush (b, step.a); break;
                case Op::pitch: resampleSemitones (b, step.a); break;
            }
        }

        // Reached by a rule that fills all its steps and so has no end step.
        return;
    }
}
} // namespace processing

std::unique_ptr<Kit> buildKit (int kitIndex, const PackSource& packSource, const std::function<bool()>& shouldStop)
{
    const auto& table = buildKitTable();

    // Null here looks the same to the caller as a stopped build; in both cases loadKit publishes
    // nothing.
    if (kitIndex < 0 || kitIndex >= (int) table.size())
        return nullptr;

    const KitDef& row = table[(size_t) kitIndex];
    auto kit = std::make_unique<Kit>();
    kit->kitIndex = kitIndex;

    const synth::SamplePack* pack = nullptr;
    // Kept apart from `pack` because null is a valid answer that must not be asked for again. Kits
    // with a drum-machine model never ask, so building them does not touch the pack.
    bool packAsked = false;
    std::vector<float> mono;

    for (int s = 0; s < theory::drumSoundCount; ++s)
    {
        for (int layer = 0; layer < velocityLayers; ++layer)
        {
            for (int take = 0; take < roundRobinTakes; ++take)
            {
                // Returning destroys the partly filled kit, which is still owned here.
                if (shouldStop && shouldStop())
                    return nullptr;

                auto& b = kit->buffers[s][layer][take];

                // All three are needed: model 0 marks a sampled kit, and a sound without a name,
                // such as sound 3, has no sample in any kit and is always synthesized.
                if (row.model == 0 && row.samplePrefix != nullptr && soundNames[(size_t) s] != nullptr)
                {
                    if (!packAsked)
                    {
                        pack = packSource ? packSource() : nullptr;
                        packAsked = true;
                    }

                    if (pack != nullptr && pack->isMapped())
                    {
                        // A conga is looked up under "perc" in every sampled kit, a kick under the
                        // kit's own prefix.
                        const char* kitWord = s >= firstSharedPercussion ? sharedPercussionWord : row.samplePrefix;

                        if (const auto entry = pack->find (synth::drumSampleKey (kitWord, soundNames[(size_t) s], layer, take)))
                            decodeDrumSample (pack->bytesOf (*entry), entry->size, b);
                    }
                }

                // Catches every reason for a missing sample at once: no pack, no entry, a failed
                // decode, or a kit that has no samples.
                if (b.getNumSamples() == 0)
                {
                    // Sampled kits without their sample sound like the 909 under their own processing.
                    synthesizeDrum (mono, row.model != 0 ? row.model : 909, s, layer, take);
                    const double pan = soundPans[(size_t) s];
                    // Cosine and sine of the same angle keep the summed power constant across the
                    // pan range. The factor 1.41 brings the centre to about 1 per side; a pan of
                    // 0.3 gives about 1.26 left and 0.64 right.
                    const double leftGain = std::cos (pan * halfPi) * 1.41;
                    const double rightGain = std::sin (pan * halfPi) * 1.41;
                    b.setSize (2, (int) mono.size());
                    auto* left = b.getWritePointer (0);
                    auto* right = b.getWritePointer (1);

                    for (size_t i = 0; i < mono.size(); ++i)
                    {
                        left[i] = (float) (mono[i] * leftGain);
                        right[i] = (float) (mono[i] * rightGain);
                    }
                }

                // Runs on decoded and synthesized sounds alike, after panning, so a non-linear
                // step such as saturate acts on each side at its panned level.
                processing::applyVariant (b, row.variant, s, layer, take);
            }
        }
    }

    return kit;
}

} // namespace drums
