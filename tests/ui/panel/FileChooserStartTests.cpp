// Where every file chooser of the program opens: a fresh account may have no Desktop or Music
// folder, and a chooser must not open in a folder that is not there.
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "tests/ui/panel/ScriptedDialogs.h"

#include "ui/panel/MainPanel.h"
#include "ui/panel/Presets.h"
#include "ui/panel/Recording.h"
#include "ui/results/ScoreExport.h"

#include <gtest/gtest.h>

#include <functional>

namespace filechooserstarttests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// The framework's own chooser dialog that is open now (this machine has no native one), waited for
// up to two seconds.
juce::FileBrowserComponent* openBrowser()
{
    for (int waited = 0; waited < 2000; waited += 10)
    {
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
            if (auto* browser = testsupport::findInside<juce::FileBrowserComponent> (*dialog))
                return browser;
        testsupport::pumpMessages (10);
    }
    return nullptr;
}

void closeDialogs (MainPanel& panel)
{
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        dialog->exitModalState (0);
    panel.fileChooser.reset();
    testsupport::pumpMessages (20);
}

// What a chooser shows when it opens: its folder, and the file named in its box (none: the folder).
struct Shown
{
    juce::File folder, named;
};

// One chooser of the program: how it is opened, whether through the panel's save dialog (which a
// test answers) or the framework's dialog, which folder it means to open in when that exists, and
// the extension of the file it names at first (none: it names no file).
struct ChooserCase
{
    const char* name;
    bool saveDialog;
    std::function<void (MainPanel&)> open;
    std::function<juce::File()> meant;
    const char* extension;
};

void PrintTo (const ChooserCase& c, std::ostream* os) { *os << c.name; }

juce::File desktop() { return home().getChildFile ("Desktop"); }
juce::File music() { return home().getChildFile ("Music"); }

Shown openAndLook (const ChooserCase& c, MainPanel& panel)
{
    if (c.saveDialog)
    {
        testsupport::ScriptedDialogs dialogs;
        c.open (panel);
        if (dialogs.initials.size() != 1)
            return {};
        return { dialogs.initials[0].getParentDirectory(), dialogs.initials[0] };
    }
    c.open (panel);
    auto* browser = openBrowser();
    if (browser == nullptr)
        return {};
    Shown shown { browser->getRoot(), browser->getSelectedFile (0) };
    closeDialogs (panel);
    return shown;
}

class FileChooserStart : public ::testing::TestWithParam<ChooserCase>
{
};

INSTANTIATE_TEST_SUITE_P (
    EveryChooser, FileChooserStart,
    ::testing::Values (
        ChooserCase { "ScoreAsPicture", false, [] (MainPanel& p)
                      { p.scoreView.saveScore (score::exportPng, p.fileChooser); },
                      desktop, ".png" },
        ChooserCase { "AudioFileToAnalyse", false, [] (MainPanel& p)
                      { p.chooseAudioFile(); },
                      music, nullptr },
        ChooserCase { "OpenPreset", false, [] (MainPanel& p)
                      { p.chooseOpenPreset(); },
                      userPresetsFolder, nullptr },
        ChooserCase { "SavePreset", true, [] (MainPanel& p)
                      { p.chooseSavePreset(); },
                      userPresetsFolder, ".aupreset" },
        ChooserCase { "ChainAsMidi", true, [] (MainPanel& p)
                      { chooseSaveChain (p); },
                      desktop, ".mid" },
        ChooserCase { "TakeAsMidi", true, [] (MainPanel& p)
                      {
                          p.processor.recordedEventCount = 1;
                          chooseSaveRecording (p); },
                      desktop, ".mid" },
        ChooserCase { "TakeAsAudio", true, [] (MainPanel& p)
                      {
                          p.processor.takeWriters.mixFramesWritten = 1;
                          chooseSaveAudio (p); },
                      desktop, ".wav" }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (FileChooserStart, OpensInTheNearestFolderThatExists)
{
    const auto& c = GetParam();
    if (!c.saveDialog && !testsupport::hasDisplay())
        GTEST_SKIP() << "the framework's dialog needs a display";
    if (!c.saveDialog && juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native chooser would open, which a test cannot read";
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const auto meant = c.meant();

    // A fresh account: no Desktop, no Music.
    ASSERT_FALSE (desktop().exists());
    ASSERT_FALSE (music().exists());
    const auto withoutIt = openAndLook (c, panel);
    const auto expected = meant.isDirectory() ? meant : home();
    EXPECT_EQ (withoutIt.folder.getFullPathName(), expected.getFullPathName());
    // The file box names the new file in that folder, or nothing (not the missing folder).
    if (c.extension != nullptr)
    {
        EXPECT_EQ (withoutIt.named.getParentDirectory(), withoutIt.folder);
        EXPECT_TRUE (withoutIt.named.hasFileExtension (c.extension)) << withoutIt.named.getFullPathName();
    }
    else
    {
        EXPECT_EQ (withoutIt.named.getFullPathName(), withoutIt.folder.getFullPathName());
    }

    // Once the folder is there, the chooser opens in it.
    ASSERT_TRUE (meant.createDirectory().wasOk());
    const auto withIt = openAndLook (c, panel);
    EXPECT_EQ (withIt.folder.getFullPathName(), meant.getFullPathName());
}
} // namespace
} // namespace filechooserstarttests
