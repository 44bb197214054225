#pragma once

// Loads the built plug-in bundles the way a host does, for the tests that drive them from outside.
#include "tests/support/ProcessThreads.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
struct BundleCase
{
    const char* formatName;
    const char* bundlePath;
};

inline void PrintTo (const BundleCase& c, std::ostream* os) { *os << c.formatName; }

inline std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
    if (name == "LV2")
        return std::make_unique<juce::LV2PluginFormat>();
    return std::make_unique<juce::VST3PluginFormat>();
}

// Finds the bundle's plug-in and makes an instance, as a host does.
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const BundleCase& bundleCase,
                                                              juce::PluginDescription& found)
{
    const juce::File bundle (juce::String::fromUTF8 (bundleCase.bundlePath));
    EXPECT_TRUE (bundle.exists()) << bundle.getFullPathName();

    juce::OwnedArray<juce::PluginDescription> types;
    // LV2 is found by URI on a search path; VST3 by the bundle's path.
    if (juce::String (bundleCase.formatName) == "LV2")
    {
        for (auto& id : format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false))
            format.findAllTypesForFile (types, id);
    }
    else
        format.findAllTypesForFile (types, bundle.getFullPathName());

    // The search also lists the system's LV2 plug-ins (mda-lv2 is installed for the hosting tests).
    const juce::PluginDescription* ours = nullptr;
    for (const auto* type : types)
        if (type->name == "Quellory MIDI")
            ours = type;
    if (ours == nullptr)
        return nullptr;
    found = *ours;
    juce::String error;
    auto instance = format.createInstanceFromDescription (found, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// One loaded bundle per test, in the format the case names.
class BundleTest : public ::testing::TestWithParam<BundleCase>
{
protected:
    void SetUp() override { threadsBefore = processThreadCount(); }

    // The plug-in carries its own copy of the framework with its own message, timer and loader
    // threads. They must all have ended before the process exits: the leak checker stops every thread
    // for its exit scan, and a thread still on its way out (or code unloaded under it) breaks that.
    void TearDown() override
    {
        instance.reset();
        format.reset();
        EXPECT_TRUE (waitForThreadCountAtMost (threadsBefore, 10000))
            << "the plug-in's threads still run after its instance was released: "
            << processThreadCount() << " threads, " << threadsBefore << " before loading";
    }

    juce::AudioPluginInstance* load (juce::PluginDescription& found)
    {
        format = makeFormat (GetParam().formatName);
        instance = loadPlugin (*format, GetParam(), found);
        return instance.get();
    }

    int threadsBefore = 0;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance; // released before the format that made it
};

inline auto bothFormats()
{
    return ::testing::Values (BundleCase { "LV2", QL_LV2_BUNDLE }, BundleCase { "VST3", QL_VST3_BUNDLE });
}
} // namespace testsupport
