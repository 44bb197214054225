#include "ui/look/PictureCache.h"

#include <cstring>

namespace look
{
namespace
{
constexpr float largestScale = 8.0f; // beyond it a picture costs more memory than painting saves

juce::String exactBits (float value)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return juce::String::toHexString ((int) bits);
}
} // namespace

float PictureCache::pictureScale (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    if (!juce::MessageManager::existsAndIsCurrentThread() || context.isVectorDevice())
        return 0.0f;
    const float scale = context.getPhysicalPixelScaleFactor();
    return scale > 0.0f && scale <= largestScale ? scale : 0.0f;
}

void PictureCache::copy (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area, float scale)
{
    // Unscaled, the picture lands on whole device pixels; the low quality makes the renderer round
    // a fractional device position instead of blurring the picture across two pixels.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}

juce::Image& PictureCache::pictureFor (const juce::String& key, juce::Rectangle<int> area, float scale)
{
    // The area and the scale are part of the key: the same card elsewhere or larger is another picture.
    const auto fullKey = key + "@" + area.toString() + "x" + exactBits (scale);
    if (auto found = pictures.find (fullKey); found != pictures.end())
        return found->second;
    if (pictures.size() >= capacity)
        pictures.clear();
    return pictures[fullKey];
}
} // namespace look
