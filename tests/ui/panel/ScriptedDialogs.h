#pragma once

#include "ui/panel/Recording.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// Answers the panel's save dialogs for the user: each chooser with `answer` (none: cancelled), each
// replace question with `replace`; remembers what was asked.
struct ScriptedDialogs
{
    ScriptedDialogs()
    {
        panel::saveDialogs().chooseFile = [this] (panel::MainPanel& owner, const juce::String& title, const juce::File& initial, const juce::String&, panel::ChosenFile onChosen)
        {
            titles.add (title);
            initials.add (initial);
            onChosen (owner, answer);
        };
        panel::saveDialogs().confirm = [this] (panel::MainPanel& owner, const juce::String& question, std::function<void (panel::MainPanel&, bool)> answered)
        {
            questions.add (question);
            answered (owner, replace);
        };
    }
    ~ScriptedDialogs() { panel::saveDialogs() = {}; }

    ScriptedDialogs (const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator= (const ScriptedDialogs&) = delete;

    juce::File answer;
    bool replace = false;
    juce::StringArray titles, questions;
    juce::Array<juce::File> initials;
};
} // namespace testsupport
