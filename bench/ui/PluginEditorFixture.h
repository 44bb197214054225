#pragma once

#include "processor/TonvexProcessor.h"
#include "ui/panel/TonvexEditor.h"

#include <cstdlib>
#include <memory>

namespace editorbench
{
// A processor of the plug-in build: it loads no instrument sounds, so the figures are the
// interface's own.
inline std::unique_ptr<TonvexProcessor> makePluginProcessor()
{
    // The panel starts the update check; the figures are the editor's, not the network's.
    setenv ("QL_FAKE_UPDATE", "", 0);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Such a processor with its editor open at 1680 × 860 and scale 1, closed as a host closes it.
struct PluginEditor
{
    PluginEditor() : processor (makePluginProcessor())
    {
        processor->uiScale = 1.0f;
        editor.reset (processor->createEditor());
        editor->setSize (1680, 860);
    }

    ~PluginEditor() { processor->editorBeingDeleted (editor.get()); }

    PluginEditor (const PluginEditor&) = delete;
    PluginEditor& operator= (const PluginEditor&) = delete;

    panel::TonvexEditor& tonvex() { return dynamic_cast<panel::TonvexEditor&> (*editor); }

    std::unique_ptr<TonvexProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace editorbench
