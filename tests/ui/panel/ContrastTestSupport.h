#pragma once

// What the contrast tests share: the table of every skin and of custom colours that leave a text
// unreadable as they stand, the panel of a case, and what a text is drawn on in a picture.

#include "tests/support/ProcessorFixture.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "processor/Parameters.h"
#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Skin.h"
#include "ui/panel/MainPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
struct ContrastCase
{
    const char* name;
    ProcessorFixture::Build build;
    int skin;
    const char* customColours = nullptr; // the custom skin's six colours as stored, for skin 12
};

inline std::ostream& operator<< (std::ostream& os, const ContrastCase& c) { return os << c.name; }

// Custom colours a user might pick that leave a text unreadable as they stand: background, panel,
// card, text, accent, highlight.
inline const std::array<std::pair<const char*, const char*>, 5>& hostileColours()
{
    static const std::array<std::pair<const char*, const char*>, 5> colours { { { "DarkAccentOnDark", "101010,181818,202020,E0E0E0,2A2A2A,303030" },
                                                                                { "PaleAccentOnWhite", "F8F8F8,FFFFFF,FAFAFA,202020,FFF59D,FFFFCC" },
                                                                                { "GreyOnGrey", "777777,808080,888888,999999,7A7A7A,858585" },
                                                                                { "LightPageDarkCards", "F0F0F0,303030,404040,F0F0F0,FFD400,00FF00" },
                                                                                { "SaturatedClash", "0000FF,FF0000,00FF00,FF00FF,FFFF00,00FFFF" } } };
    return colours;
}

// Every skin and every set of hostile custom colours, in both builds.
inline const std::vector<ContrastCase>& everySkinAndHostileColours()
{
    // Built once: the cases keep pointers into the names.
    static const std::deque<std::string> names = []
    {
        std::deque<std::string> all;
        for (auto build : { ProcessorFixture::Build::application, ProcessorFixture::Build::plugin })
        {
            for (int skin = 0; skin < look::skinCount; ++skin)
                all.push_back (std::string (buildName (build)) + skinTestName (skin));
            for (const auto& colours : hostileColours())
                all.push_back (std::string (buildName (build)) + "Custom" + colours.first);
        }
        return all;
    }();
    static const std::vector<ContrastCase> cases = []
    {
        std::vector<ContrastCase> all;
        auto name = names.begin();
        for (auto build : { ProcessorFixture::Build::application, ProcessorFixture::Build::plugin })
        {
            for (int skin = 0; skin < look::skinCount; ++skin)
                all.push_back ({ (name++)->c_str(), build, skin });
            for (const auto& colours : hostileColours())
                all.push_back ({ (name++)->c_str(), build, look::customSkinIndex, colours.second });
        }
        return all;
    }();
    return cases;
}

// What a text is drawn on: the middle value of each channel over its area, where the text's ink is
// the smaller part. It holds on a gradient, where no two rows are alike, and on a face with an outline.
inline juce::Colour backgroundOf (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<int> channels[3];
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            channels[0].push_back (p.getRed());
            channels[1].push_back (p.getGreen());
            channels[2].push_back (p.getBlue());
        }
    juce::uint8 middle[3] {};
    for (int i = 0; i < 3; ++i)
    {
        auto& values = channels[i];
        if (values.empty())
            continue;
        std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
        middle[i] = (juce::uint8) values[values.size() / 2];
    }
    return juce::Colour (middle[0], middle[1], middle[2]);
}

// The panel of a case in advanced mode, with drums and melody on and two sections that hold chains
// (the section buttons show their keys).
struct ContrastPanel
{
    explicit ContrastPanel (const ContrastCase& c) : f (applied (c))
    {
        for (const char* id : { params::id::drumsOn, params::id::autoMelody })
            f.fixture->parameters.getParameter (id)->setValueNotifyingHost (1.0f);
        f.fixture.chain ({ degreeSlot (0), degreeSlot (4) });
        f.fixture->copyVariant (0, 1, false);
        pumpMessages (100);
    }

    // Stores the case's skin and modes for the editor to read, and gives its build.
    static ProcessorFixture::Build applied (const ContrastCase& c)
    {
        look::saveSkinIndex (c.skin);
        if (c.customColours != nullptr)
            look::saveCustomSkin (c.customColours);
        prefs::setAndSave ("advanced", true);
        prefs::setAndSave ("guideSeen", true);
        return c.build;
    }

    EditorFixture f;
    panel::MainPanel& panel = *f.editor->getPanel();
};
} // namespace testsupport
