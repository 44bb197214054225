#pragma once

#include "ui/panel/MainPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace panel
{
// How a scan examines plug-in files. Each file is read by a child process (by default this program
// started with pluginhost::examineArguments), so that a plug-in that crashes or hangs while it is
// read takes only the child down: the file is then blacklisted and the next one is tried.
struct HostScanSettings
{
    juce::StringArray worker; // the program and its leading arguments; empty = this program
    int timeLimitMs = 30000; // per file; a child still running then is killed
    // Which of the files the formats find are examined (format name, file or identifier); empty = all.
    std::function<bool (const juce::String&, const juce::String&)> include;
};

// The refresh of the user's scanned list: every plug-in file the hosted slot's formats find in their
// usual places that is neither known and unchanged nor blacklisted is examined, one per tick of a
// 5 ms timer, so the window stays responsive and the instrument button shows the progress.
// "Plugins scanning.txt" names the file being examined while it is examined: should the program
// itself go down, the next scan blacklists that file.
class MainPanel::HostScan : private juce::Timer
{
public:
    HostScan (MainPanel& owner, HostScanSettings settings);
    ~HostScan() override;

    // Reads the list and the crash pedal, queues the files and starts the timer.
    void start();

    MainPanel& panel;
    juce::KnownPluginList& known; // the hosted slot's list, written to Plugins.xml at the end
    std::vector<std::pair<juce::AudioPluginFormat*, juce::String>> queue;
    size_t next = 0;
    float progress = 0.0f;
    bool finished = false;

private:
    void timerCallback() override;
    void beginNext();
    void endCurrent (bool childFinished);
    void finish();

    HostScanSettings settings;
    std::unique_ptr<juce::ChildProcess> child;
    juce::File resultFile;
    juce::uint32 childStarted = 0;
    size_t current = 0;

    JUCE_DECLARE_NON_COPYABLE (HostScan)
};
} // namespace panel
