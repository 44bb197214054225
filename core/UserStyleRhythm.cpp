/*
 * Resizes a melody rhythm and converts it to and from JSON. Steps, accents and degrees are
 * parallel sequences with one entry per step, indexed by bar times barSteps plus the step in the
 * bar. Reading first has resizeMelodyRhythm() fill a local record with defaults, then overlays the
 * file's values, so missing entries stay empty and free of a degree. In JSON an accent is the
 * minus sign of the step's length.
 */
#include "core/UserStyleRhythm.h"

#include "core/JsonWriter.h"
#include "core/UserStyleJson.h"

#include <algorithm>

namespace userstyle
{

// Works bar by bar, so notes keep their place within the bar when its length changes, and added
// bars repeat the old ones in turn.
void resizeMelodyRhythm (MelodyRhythm& rhythm, int newBars, int newBarSteps)
{
    const std::vector<int32_t> oldSteps = std::move (rhythm.steps);
    const std::vector<bool> oldAccents = std::move (rhythm.accents);
    const std::vector<int32_t> oldDegrees = std::move (rhythm.degrees);
    // Old sizes must be taken before the fields are overwritten below. At least 1, because it is
    // the divisor of the modulo that picks the source bar.
    const int oldBars = std::max (1, (int) rhythm.bars);
    const int oldBarSteps = rhythm.barSteps;

    rhythm.bars = juce::jlimit (1, maxRhythmBars, newBars);
    rhythm.barSteps = juce::jlimit (minRhythmBarSteps, maxRhythmBarSteps, newBarSteps);

    const auto count = (size_t) (rhythm.bars * rhythm.barSteps);
    rhythm.steps.assign (count, 0);
    rhythm.accents.assign (count, false);
    rhythm.degrees.assign (count, freeDegree);

    if (oldSteps.empty())
        return;

    // Widening a bar from 12 to 16 steps leaves its last four empty; narrowing it drops the tail.
    const int keptSteps = std::min ((int) rhythm.barSteps, oldBarSteps);

    for (int i = 0; i < rhythm.bars; ++i)
    {
        const int64_t sourceBar = i % oldBars;

        for (int j = 0; j < keptSteps; ++j)
        {
            // Going from 2 bars of 12 to 3 bars of 16, bar 1 step 3 is read from 12 + 3 = 15 and
            // written to 16 + 3 = 19.
            const int64_t t = sourceBar * oldBarSteps + j;
            if (t < 0 || t >= (int64_t) oldSteps.size())
                continue;

            const auto w = (size_t) (i * rhythm.barSteps + j);
            // Equals the total count minus w, so a note may cross bar lines but not the end of the
            // rhythm.
            const int32_t toEnd = rhythm.barSteps * (rhythm.bars - i) - j;
            rhythm.steps[w] = std::min (oldSteps[(size_t) t], toEnd);
            rhythm.accents[w] = t < (int64_t) oldAccents.size() && oldAccents[(size_t) t];
            rhythm.degrees[w] = t < (int64_t) oldDegrees.size() ? oldDegrees[(size_t) t] : freeDegree;
        }
    }
}

bool readMelodyRhythm (const juce::String& text, MelodyRhythm& rhythm)
{
    const juce::var root = parseJson (text);
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return false;

    const juce::var stepsValue = object->getProperty ("steps");
    const auto* fileSteps = stepsValue.getArray();
    if (fileSteps == nullptr)
        return false;

    MelodyRhythm result;
    result.name = jsonText (object->getProperty ("name"));

    // Limited before narrowing, so no value of the text can wrap into range.
    const int64_t bars = jsonInt (object->getProperty ("bars"));
    // An absent member means 16, whereas a written 0 is passed on and raised to minRhythmBarSteps.
    const int64_t barSteps = object->hasProperty ("barSteps") ? jsonInt (object->getProperty ("barSteps")) : 16;
    resizeMelodyRhythm (result,
                        (int) juce::jlimit<int64_t> (0, maxRhythmBars, bars),
                        (int) juce::jlimit<int64_t> (0, maxRhythmBarSteps + 1, barSteps));

    const int count = result.bars * result.barSteps;

    for (int i = 0; i < fileSteps->size() && i < count; ++i)
    {
        const int64_t v = jsonInt (fileSteps->getReference (i));
        const int64_t length = v < 0 ? -v : v;
        // With 16 steps in all, -5 at step 14 is stored as length min(5, 2) = 2 with an accent.
        result.steps[(size_t) i] = (int32_t) std::min<int64_t> (length, count - i);
        result.accents[(size_t) i] = v < 0;
    }

    const juce::var degreesValue = object->getProperty ("degrees");
    // Degrees are optional: without the array, each step keeps the freeDegree set by the resize.
    if (const auto* fileDegrees = degreesValue.getArray())
    {
        for (int i = 0; i < fileDegrees->size() && i < count; ++i)
        {
            const int64_t v = jsonInt (fileDegrees->getReference (i));
            // freeDegree is tested before limiting so that the marker itself is never moved into
            // the range of real degrees.
            result.degrees[(size_t) i] = v == freeDegree ? freeDegree
                                                         : (int32_t) juce::jlimit<int64_t> (lowestDegree, highestDegree, v);
        }
    }

    // Assigned only after all parsing is done, so an early return leaves the caller's record as it
    // was.
    rhythm = std::move (result);
    return true;
}

juce::String writeMelodyRhythm (const MelodyRhythm& rhythm)
{
    // The writer trusts the record's sizes but never reads past its sequences.
    const int64_t wanted = (int64_t) juce::jlimit (0, maxRhythmBars, (int) rhythm.bars) * juce::jlimit (0, maxRhythmBarSteps, (int) rhythm.barSteps);
    const int count = (int) wanted;

    juce::Array<juce::var> steps, degrees;
    for (int i = 0; i < count; ++i)
    {
        // Short sequences are padded with 0, no accent and freeDegree, which keeps both arrays at
        // count entries. An accent on an empty step is not kept, since -0 reads back as 0.
        const int64_t length = i < (int) rhythm.steps.size() ? rhythm.steps[(size_t) i] : 0;
        const bool accent = i < (int) rhythm.accents.size() && rhythm.accents[(size_t) i];
        steps.add (juce::var ((juce::int64) (accent ? -length : length)));
        degrees.add (i < (int) rhythm.degrees.size() ? rhythm.degrees[(size_t) i] : freeDegree);
    }

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("version", rhythmFormatVersion);
    object->setProperty ("name", rhythm.name);
    object->setProperty ("bars", rhythm.bars);
    object->setProperty ("barSteps", rhythm.barSteps);
    object->setProperty ("steps", juce::var (std::move (steps)));
    object->setProperty ("degrees", juce::var (std::move (degrees)));
    return json::write (juce::var (object.get()));
}

} // namespace userstyle
