/*
 * Converts a drawn grid to and from JSON and turns it into a playable Style. Reading parses the
 * text into a var tree, has resizeGrid() size a local grid, then lays the file's entries over it,
 * so short or broken files leave silent steps. Building calls gridPatternText() once for the chord
 * rows and once for the bass rows, then hands both texts to the pattern parser. In JSON a hit's
 * length and quiet flag share one signed number, while in memory they live in parallel sequences.
 */
#include "core/UserStyle.h"

#include "core/JsonWriter.h"
#include "core/UserStyleJson.h"

#include <algorithm>

namespace userstyle
{

namespace
{

// Version-1 files held four rows: the whole chord, the bass root, the bass fifth, the bass octave.
constexpr std::array<int, 4> versionOneRows { 0, 8, 7, 6 };

constexpr int versionOneRowLimit = (int) versionOneRows.size();

Grid freshGrid()
{
    return {};
}

} // namespace

void resizeGrid (Grid& grid, int newBars)
{
    grid.bars = juce::jlimit (1, maxGridBars, newBars);
    const int count = grid.bars * gridStepsPerBar;

    for (int r = 0; r < numGridRows; ++r)
    {
        // A copy is needed because assign() below wipes the row before its old lengths are read
        // back.
        const std::vector<int32_t> old = grid.rows[(size_t) r];
        const auto oldCount = (int) old.size();

        auto& row = grid.rows[(size_t) r];
        row.assign ((size_t) count, 0);
        // Unlike the lengths, the flags are resized in place: surviving steps keep theirs and
        // added steps start as not quiet.
        grid.quiet[(size_t) r].resize ((size_t) count, false);

        for (int j = 0; j < count; ++j)
        {
            // Cuts hits at the new end: going from two bars to one, a hit of 8 at step 12 becomes
            // min(8, 16 - 12) = 4.
            if (j < oldCount)
                row[(size_t) j] = std::min (old[(size_t) j], (int32_t) (count - j));
            else if (oldCount > 0)
                row[(size_t) j] = std::min (old[(size_t) (j % oldCount)], (int32_t) (count - j));
            else
                row[(size_t) j] = 0;
        }
    }
}

bool readGrid (const juce::String& text, Grid& grid)
{
    const juce::var root = parseJson (text);
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return false;

    const juce::var rowsValue = object->getProperty ("rows");
    const auto* fileRows = rowsValue.getArray();
    if (fileRows == nullptr)
        return false;

    Grid result = freshGrid();
    result.name = jsonText (object->getProperty ("name"));
    // Limited before narrowing to int. A missing count reads as 0 and resizeGrid() raises it to 1;
    // a larger count arrives as 3 and is lowered to 2.
    resizeGrid (result, (int) juce::jlimit<int64_t> (0, maxGridBars + 1, jsonInt (object->getProperty ("bars"))));

    const int64_t version = jsonInt (object->getProperty ("version"));
    // A file without a version reads as 0 and takes the version-1 path, where the limit also keeps
    // k inside versionOneRows.
    const int rowLimit = version >= 2 ? numGridRows : versionOneRowLimit;
    const int count = result.bars * gridStepsPerBar;

    for (int k = 0; k < fileRows->size() && k < rowLimit; ++k)
    {
        const int target = version >= 2 ? k : versionOneRows[(size_t) k];
        const auto* steps = fileRows->getReference (k).getArray();
        // A row that is not an array stays silent but still uses up its index, so later rows keep
        // their places.
        if (steps == nullptr)
            continue;

        for (int i = 0; i < steps->size() && i < count; ++i)
        {
            const int64_t v = jsonInt (steps->getReference (i));
            // jsonInt() holds v to jsonIntLimit, so the negation cannot overflow.
            const int64_t length = v < 0 ? -v : v;
            // In a one-bar grid, -6 at step 14 is stored as length min(6, 2) = 2 with the quiet
            // flag set.
            result.rows[(size_t) target][(size_t) i] = (int32_t) std::min<int64_t> (length, count - i);
            result.quiet[(size_t) target][(size_t) i] = v < 0;
        }
    }

    grid = std::move (result);
    return true;
}

juce::String writeGrid (const Grid& grid)
{
    const int count = juce::jlimit (0, maxGridBars, (int) grid.bars) * gridStepsPerBar;

    juce::Array<juce::var> rowsValue;
    for (int r = 0; r < numGridRows; ++r)
    {
        const auto& row = grid.rows[(size_t) r];
        const auto& quiet = grid.quiet[(size_t) r];

        juce::Array<juce::var> steps;
        for (int i = 0; i < count; ++i)
        {
            // Rows shorter than the grid are padded with 0. A quiet flag on a step without a hit
            // is not kept, since -0 reads back as 0.
            const int64_t length = i < (int) row.size() ? row[(size_t) i] : 0;
            const bool isQuiet = i < (int) quiet.size() && quiet[(size_t) i];
            steps.add (juce::var ((juce::int64) (isQuiet ? -length : length)));
        }
        rowsValue.add (juce::var (std::move (steps)));
    }

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("version", gridFormatVersion);
    object->setProperty ("name", grid.name);
    object->setProperty ("bars", grid.bars);
    object->setProperty ("rows", juce::var (std::move (rowsValue)));
    return json::write (juce::var (object.get()));
}

juce::String gridPatternText (const Grid& grid, const std::vector<int>& rows, const juce::String& endText,
                              const std::function<juce::String (int)>& token)
{
    const int n = juce::jlimit (0, maxGridBars, (int) grid.bars) * gridStepsPerBar;
    if (n == 0)
        return {};

    // Unknown rows and steps past a short row count as no hit. isQuiet() below has no such row
    // check and relies on being asked only after entry() gave a positive length.
    auto entry = [&grid] (int row, int step) -> int32_t
    {
        if (row < 0 || row >= numGridRows)
            return 0;
        const auto& r = grid.rows[(size_t) row];
        return step < (int) r.size() ? r[(size_t) step] : 0;
    };
    auto isQuiet = [&grid] (int row, int step)
    {
        const auto& q = grid.quiet[(size_t) row];
        return step < (int) q.size() && q[(size_t) step];
    };

    std::vector<bool> endsHere ((size_t) n, false);
    for (int row : rows)
        for (int i = 0; i < n; ++i)
            if (const int32_t length = entry (row, i); length > 0)
                endsHere[(size_t) (((int64_t) i + length) % n)] = true;

    juce::StringArray tokens;
    for (int i = 0; i < n; ++i)
    {
        juce::String stepToken;
        for (int row : rows)
        {
            if (entry (row, i) > 0)
            {
                stepToken << token (row);
                if (isQuiet (row, i))
                    stepToken << "m";
            }
        }

        // A starting hit takes precedence: where one hit ends and another begins, only the new
        // hit's token is written.
        if (stepToken.isEmpty())
            stepToken = endsHere[(size_t) i] ? endText : juce::String (".");

        tokens.add (stepToken);
    }

    return tokens.joinIntoString (" ");
}

theory::Style build (const Grid& grid)
{
    // The list runs from the lowest chord tone up, so a step with rows 4 and 2 reads "13", or
    // "1m3" when row 4 is quiet. A whole chord of 4 steps at step 0 gives "x . . . x,".
    const juce::String chordText = gridPatternText (grid, { 0, 4, 3, 2, 1, 5 }, "x,", [] (int row) -> juce::String
                                                    {
        // These tokens repeat the ones in gridRows and must change together with them; here the
        // default case is row 5.
        switch (row)
        {
            case 0: return "x";
            case 1: return "4";
            case 2: return "3";
            case 3: return "2";
            case 4: return "1";
            default: return "3-";
        } });

    const juce::String bassText = gridPatternText (grid, { 8, 7, 6 }, "1,", [] (int row) -> juce::String
                                                   {
        switch (row)
        {
            case 7: return "1f";
            case 8: return "1";
            default: return "1+";
        } });

    auto partSpec = [] (const juce::String& text)
    {
        theory::PatternSpec spec;
        spec.kind = "arpeggio";
        spec.bars = 1;
        spec.stepCount = gridStepsPerBar;
        // The raw pointer belongs to the caller's string, which lives until build() returns and so
        // outlasts the parsing.
        spec.text = text.toRawUTF8();
        spec.voices = 0;
        spec.fromTop = false;
        return spec;
    };

    theory::Style style;
    style.name = grid.name.isEmpty() ? juce::String ("User") : grid.name;
    style.group = "User";
    style.groupText = "User";
    style.barBeats = 4.0;
    style.beatLength = 1.0;
    style.swung = false;
    style.sustainMode = theory::SustainMode::gate;
    style.gate = 1.0f;
    style.chords = theory::parsePattern (partSpec (chordText), "4/4");
    style.bass = theory::parsePattern (partSpec (bassText), "4/4");
    style.chordsHaveVolumes = false;
    return style;
}

} // namespace userstyle
