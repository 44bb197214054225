// The main panel as a drop target for audio and MIDI files, the analysis it starts on its worker for
// a dropped or chosen file or a finished side-chain capture, and what it does with the answer.

#include "analysis/FileInput.h"
#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/SideChainStatus.h"

namespace panel
{
namespace
{
// What the drop log names as the kind of a drop: the data types XDND offers for files and for text.
const juce::StringArray fileDropTypes { "text/uri-list" };
const juce::StringArray textDropTypes { "text/plain" };

constexpr int sideChainButtonWidth = 220, sideChainButtonHeight = 30, sideChainButtonBottom = 42;
constexpr int sideChainOverlayWidth = 520, sideChainOverlayHeight = 150;

// The result of an analysis in a shared pointer, handed from the worker to the message thread.
using SharedResult = std::shared_ptr<audiochords::Result>;
} // namespace

//==============================================================================
// Drops

bool MainPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return audiochords::findAnalysableFile (files) != juce::File();
}

void MainPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    fileHover = true;
    repaint();
}

void MainPanel::fileDragExit (const juce::StringArray&)
{
    fileHover = false;
    repaint();
}

void MainPanel::filesDropped (const juce::StringArray& files, int, int)
{
    writeDropLog (fileDropTypes, files);
    dropFiles (files);
}

void MainPanel::dropFiles (const juce::StringArray& files)
{
    fileHover = false;
    repaint();
    const auto file = audiochords::findAnalysableFile (files);
    if (file != juce::File())
        analyseAudio (file);
    else
        look::showMessage (analysisFailureText ("format"));
}

bool MainPanel::isInterestedInTextDrag (const juce::String& text)
{
    const auto file = fileFromDroppedText (text);
    return file != juce::File() && isInterestedInFileDrag ({ file.getFullPathName() });
}

void MainPanel::textDragEnter (const juce::String&, int, int)
{
    fileHover = true;
    repaint();
}

void MainPanel::textDragExit (const juce::String&)
{
    fileHover = false;
    repaint();
}

void MainPanel::textDropped (const juce::String& text, int, int)
{
    // A text that names an existing file is a drop of that file.
    const auto file = fileFromDroppedText (text);
    const juce::StringArray files = file != juce::File() ? juce::StringArray { file.getFullPathName() } : juce::StringArray {};
    writeDropLog (textDropTypes, files.isEmpty() ? juce::StringArray { text } : files);
    if (files.isEmpty())
    {
        fileHover = false;
        repaint();
        return;
    }
    dropFiles (files);
}

//==============================================================================
// The analysis of a file

bool MainPanel::analyseAudio (const juce::File& file)
{
    if (analysisBusyName.isNotEmpty() || analysisWorker.isRunning())
        return false;
    analysisBusyName = file.getFileNameWithoutExtension();
    repaint();
    const auto path = file.getFullPathName();
    analysisWorker.start ([safe = juce::WeakReference<MainPanel> (this), path] (const std::atomic<bool>& cancel) -> AnalysisWorker::Completion
                          {
                              auto result = std::make_shared<audiochords::Result> (audiochords::analyseFile (juce::File (path), &cancel));
                              return [safe, result, path]
                              {
                                  if (safe != nullptr)
                                      safe->finishFileAnalysis (*result, juce::File (path));
                              }; });
    return true;
}

void MainPanel::finishFileAnalysis (const audiochords::Result& result, const juce::File& file)
{
    analysisBusyName.clear();
    repaint();
    if (result.ok)
        applyAudioResult (result, juce::String::fromUTF8 ("«") + file.getFileName() + juce::String::fromUTF8 ("»"));
    else
        look::showMessage (analysisFailureText (result.error));
}

//==============================================================================
// The side chain

void MainPanel::wireSideChain()
{
    // The mood menu's two ways in: a chosen file, and listening to the side chain (its input checked there).
    actions.analyseAudio = [this] (const juce::File& file)
    { analyseAudio (file); };
    actions.startSideChain = [this]
    {
        processor.startSideChain(); // a capture already waiting or recording goes on
        updateSideChain();
    };

    // The overlay's only control is its button; clicks elsewhere fall through to the chain below.
    sideChainPanel.setInterceptsMouseClicks (false, true);
    sideChainButton.getProperties().set (look::buttonProperty::primary, true);
    sideChainButton.setWantsKeyboardFocus (false);
    sideChainPanel.addAndMakeVisible (sideChainButton);
    sideChainButton.onClick = [this]
    {
        const auto click = sideChainClick (processor.sideChain.status().state);
        if (click == SideChainClick::stopRecording)
            processor.sideChain.finishNow();
        else if (click == SideChainClick::cancelWaiting)
            processor.sideChain.cancel();
        updateSideChain();
    };
    sideChainPanel.paintFunction = [this] (juce::Graphics& g, juce::Rectangle<int> bounds)
    {
        const auto s = processor.sideChain.status();
        paintSideChain (g, bounds, { s.state, s.bar, s.bars > 0 ? s.bars : sidechain::Capture::barsToRecord, s.level });
    };
}

juce::Rectangle<int> MainPanel::sideChainArea() const
{
    return progressionView.getBounds().withSizeKeepingCentre (sideChainOverlayWidth, sideChainOverlayHeight);
}

void MainPanel::updateSideChain()
{
    const auto status = processor.sideChain.status();
    const bool visible = status.state == sidechain::waiting || status.state == sidechain::recording;
    if (sideChainPanel.isVisible() != visible)
        sideChainPanel.setVisible (visible);
    if (visible)
    {
        sideChainPanel.setBounds (sideChainArea());
        sideChainPanel.toFront (false);
        const auto text = i18n::translate (status.state == sidechain::waiting ? "Отмена" : "Готово — распознать");
        if (sideChainButton.getButtonText() != text)
            sideChainButton.setButtonText (text);
        sideChainButton.setBounds (sideChainPanel.getWidth() / 2 - sideChainButtonWidth / 2,
                                   sideChainPanel.getHeight() - sideChainButtonBottom, sideChainButtonWidth, sideChainButtonHeight);
    }
    if (status.state != sideChainSeenState || status.bar != sideChainSeenBar || status.state == sidechain::recording)
    {
        sideChainSeenState = status.state;
        sideChainSeenBar = status.bar;
        sideChainPanel.repaint();
    }

    // A finished capture waits while another analysis runs.
    if (status.state != sidechain::complete || analysisBusyName.isNotEmpty() || analysisWorker.isRunning())
        return;
    auto taken = std::make_shared<sidechain::Taken>();
    if (!processor.sideChain.take (*taken))
        return;
    analysisBusyName = i18n::translate ("сайдчейн");
    repaint();
    analysisWorker.start ([safe = juce::WeakReference<MainPanel> (this), taken] (const std::atomic<bool>& cancel) -> AnalysisWorker::Completion
                          {
                              auto result = std::make_shared<audiochords::Result> (
                                  audiochords::analyseSamples (std::move (taken->samples), taken->rate, audiochords::sideChainHints (taken->tempo), &cancel));
                              return [safe, result]
                              {
                                  if (safe != nullptr)
                                      safe->finishSideChainAnalysis (*result);
                              }; });
}

void MainPanel::finishSideChainAnalysis (const audiochords::Result& result)
{
    analysisBusyName.clear();
    repaint();
    if (result.ok)
        applyAudioResult (result, i18n::translate ("Сайдчейн"));
    else
        look::showMessage (i18n::translate ("Не нашёл в сайдчейне аккордов: похоже, там тишина, ударные или один голос."));
}
} // namespace panel
