#pragma once

#include <array>

namespace look
{
constexpr int helpTopicCount = 18;

// One topic of the in-window manual: its title and text in Russian and in English. Texts are plain,
// one paragraph per line.
struct HelpTopic
{
    const char* russianTitle;
    const char* russianText;
    const char* englishTitle;
    const char* englishText;
};

extern const std::array<HelpTopic, helpTopicCount> helpTopics;
} // namespace look
