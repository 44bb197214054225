// Where a found key, tempo and chain land: the open section, or one song part per section A, B and C
// after asking when that would overwrite another section; the summary; the sections' key captions.

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/MessageBox.h"
#include "ui/look/Skin.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/panel/MainPanel.h"

namespace panel
{
namespace
{
const char* const sectionLetters[] = { "A", "B", "C" };

// The value is given in the parameter's own units and converted, because setValueNotifyingHost
// takes a normalised 0..1 value. An id with no parameter is ignored.
void setPlain (juce::AudioProcessorValueTreeState& parameters, const char* id, double value)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
}
} // namespace

// Zero or one part goes straight into the open section. Several parts are split, with a question
// first only if a filled section other than the open one would be replaced. With two parts, B open
// and A and C filled, the question names A alone: the open section is skipped and the loop never
// reaches C.
void MainPanel::applyAudioResult (const audiochords::Result& result, const juce::String& title)
{
    const int n = (int) result.parts.size();
    if (n <= 1)
    {
        placeAudioResult (result, title, false);
        return;
    }
    juce::StringArray overwritten;
    for (int i = 0; i < std::min (n, 3); ++i)
        if (i != processor.activeVariant.load() && processor.variantFilled (i))
            overwritten.add (sectionLetters[i]);
    if (overwritten.isEmpty())
    {
        placeAudioResult (result, title, true);
        return;
    }
    // Without a display there is nobody to ask: the open section takes the first part.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        placeAudioResult (result, title, false);
        return;
    }
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle (i18n::translate ("В песне несколько частей"))
                             .withMessage (i18n::translate ("Разложить их по секциям A, B, C? Заменится то, что сейчас в секциях:") + " " + overwritten.joinIntoString (", "))
                             .withButton (i18n::translate ("Разложить"))
                             .withButton (i18n::translate ("Только первую часть"));
    // The answer may come after the panel is gone, hence the weak reference and the copies of
    // result and title. Answer 1 splits the song; any other answer still places the first part in
    // the open section.
    look::showMessageBox (options, [safe = juce::WeakReference<MainPanel> (this), result, title] (int answer)
                          {
                                      if (safe != nullptr)
                                          safe->placeAudioResult (result, title, answer == 1); });
}

// Writes to whichever section is open, so the caller switches first. Tempo is set only in the
// application.
void MainPanel::applyAudioChain (const audiochords::Result& result, const theory::Progression& chain)
{
    setPlain (processor.parameters, params::id::key, result.key);
    setPlain (processor.parameters, params::id::mode, result.mode);
    editChain ([&chain] (theory::Progression& p)
               { p = chain; });
    // The old index may lie past the end of the new chain. With -1, refreshViews takes the key in
    // effect from the last chord.
    processor.selectedSlot = -1;
    if (standalone)
        setPlain (processor.parameters, params::id::tempo, placedTempo (result.tempo));
}

void MainPanel::placeAudioResult (const audiochords::Result& result, const juce::String& title, bool split)
{
    const int n = (int) result.parts.size();
    juce::String lines;
    const char* header = "Аккорды:";
    if (split && n >= 2)
    {
        // Further parts are dropped: five parts fill A, B and C with the first three.
        const int m = std::min (n, 3);
        processor.switchVariant (0);
        applyAudioChain (result, result.parts[0]);
        for (int i = 1; i < m; ++i)
        {
            processor.switchVariant (i);
            applyAudioChain (result, result.parts[(size_t) i]);
        }
        // The split ends with A open, whichever section was open before.
        processor.switchVariant (0);
        for (int i = 0; i < m; ++i)
            lines << "\n"
                  << sectionLetters[i] << ":  " << partSummaryLine (result, result.parts[(size_t) i]);

        refreshSectionButtons();
        updateSectionButtons();
        keepSelectionInChain();
        header = "Части песни разложены по секциям:";
    }
    else
    {
        // A result without parts falls back to its whole progression.
        const auto& chain = result.parts.empty() ? result.progression : result.parts.front();
        applyAudioChain (result, chain);
        lines = " " + partSummaryLine (result, chain);
        updateSectionButtons();
    }
    look::showMessage (audioSummaryText (result, title, header, lines));
}
} // namespace panel
