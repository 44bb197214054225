#include "processor/Folders.h"
#include "processor/TonvexProcessor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace deliverabletests
{
namespace
{
std::unique_ptr<TonvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}
} // namespace

TEST (Deliverable, WrapperTypeDecidesWhatTheProcessorIs)
{
    auto app = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (app->getDeliverable(), deliverable::Kind::application);
    EXPECT_EQ (app->getName(), "Quellory");
    EXPECT_EQ (app->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (app->isMidiEffect());

    for (auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        auto plugin = makeProcessor (type);
        EXPECT_EQ (plugin->getDeliverable(), deliverable::Kind::plugin);
        EXPECT_EQ (plugin->getName(), "Quellory MIDI");
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 0);
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
        EXPECT_TRUE (plugin->isMidiEffect());
        EXPECT_TRUE (plugin->acceptsMidi());
        EXPECT_TRUE (plugin->producesMidi());
    }
}

TEST (Folders, LiveUnderTheXdgFoldersOfTheTestHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (const auto& folder : { folders::config(), folders::logs(), folders::userData() })
    {
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        EXPECT_TRUE (folder.isAChildOf (home)) << folder.getFullPathName();
        EXPECT_EQ (folder.getFileName(), "Quellory");
    }
}

TEST (Folders, TemporaryFolderIsPrivate)
{
    const auto temp = folders::privateTemp();
    ASSERT_TRUE (temp.isDirectory());
    struct stat info
    {
    };
    ASSERT_EQ (::stat (temp.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 077, 0u);

    // A runtime folder that others could enter is not used.
    const auto shared = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-shared-runtime");
    shared.getChildFile ("Quellory").createDirectory();
    ::chmod (shared.getChildFile ("Quellory").getFullPathName().toRawUTF8(), 0777);
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    setenv ("XDG_RUNTIME_DIR", shared.getFullPathName().toRawUTF8(), 1);
    const auto fallback = folders::privateTemp();
    setenv ("XDG_RUNTIME_DIR", saved.toRawUTF8(), 1);
    shared.deleteRecursively();
    EXPECT_NE (fallback, shared.getChildFile ("Quellory"));
    ASSERT_EQ (::stat (fallback.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 077, 0u);
}
} // namespace deliverabletests
