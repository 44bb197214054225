#include "processor/Folders.h"
#include "processor/TonvexProcessor.h"
#include "processor/SettingsFile.h"
#include "ui/panel/SettingsWindow.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
// The framework's standalone plug-in holder, which expects the two modules above in front of it.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// The application window: the editor of the one processor that the framework's plug-in holder owns.
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (juce::StandalonePluginHolder& holderToUse)
        : juce::DocumentWindow ("Quellory",
                                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                juce::DocumentWindow::allButtons),
          holder (holderToUse)
    {
        setUsingNativeTitleBar (true);
        if (auto* processor = holder.processor.get())
            if (auto* editor = processor->createEditorIfNeeded())
                setContentNonOwned (editor, true);
        setResizable (true, false);
        centreWithSize (juce::jmax (getWidth(), 400), juce::jmax (getHeight(), 300));
        setVisible (true);
    }

    ~MainWindow() override
    {
        if (auto* processor = holder.processor.get())
            if (auto* editor = processor->getActiveEditor())
            {
                clearContentComponent();
                processor->editorBeingDeleted (editor);
                delete editor;
            }
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    juce::StandalonePluginHolder& holder;
};

class QuelloryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Quellory"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Quellory";
        options.filenameSuffix = ".settings";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<prefs::SettingsFile> (folders::config().getChildFile ("Quellory.settings"), options);

        const juce::StandalonePluginHolder::PluginInOuts stereoOut { 0, 2 };
        holder = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false, juce::String(), nullptr,
                                                                 juce::Array<juce::StandalonePluginHolder::PluginInOuts> (stereoOut),
                                                                 true);
        // The panel's settings window and sound check use the application's devices.
        panel::setApplicationDevices (&holder->deviceManager);
        window = std::make_unique<MainWindow> (*holder);

        // Diagnostics for scripted runs: quit by itself after a number of seconds.
        const auto quitAfter = juce::SystemStats::getEnvironmentVariable ("QL_QUIT_AFTER", {}).getDoubleValue();
        if (quitAfter > 0.0)
            juce::Timer::callAfterDelay ((int) (quitAfter * 1000.0), []
                                         { juce::JUCEApplication::quit(); });
    }

    void shutdown() override
    {
        window.reset();
        panel::setApplicationDevices (nullptr);
        if (holder != nullptr)
            holder->savePluginState();
        holder.reset();
        if (settings != nullptr)
            settings->saveIfNeeded();
        settings.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<prefs::SettingsFile> settings;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<MainWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new QuelloryApplication();
}
