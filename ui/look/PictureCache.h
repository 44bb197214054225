#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace look
{
// Pictures of things that are costly to paint and rarely change (the hand-drawn skin's leaning,
// wobbly cards), painted once into an image and then only copied. Each picture is stored under a key
// that names everything it shows; a different key paints a new one. When more than `capacity`
// pictures are held they are all dropped (a resize or a new skin replaces every key at once).
//
// A picture is painted in device pixels, at the context's scale (a scaled editor, a high-density
// display), and copied to the nearest whole device pixel: at most half a pixel from where painting
// directly would put it. Off the message thread, and on vector devices, draw paints directly.
class PictureCache
{
public:
    explicit PictureCache (std::size_t maximumPictures) : capacity (maximumPictures) {}

    // Draws the picture stored under key, painting it first when there is none. area (in g's
    // coordinates) must hold everything paint draws; paint draws in g's coordinates.
    template <typename Paint>
    void draw (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> area, Paint&& paint)
    {
        const float scale = pictureScale (g);
        if (scale <= 0.0f || area.isEmpty())
        {
            paint (g);
            return;
        }
        auto& picture = pictureFor (key, area, scale);
        if (picture.isNull())
        {
            picture = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) area.getWidth() * scale)),
                                   juce::jmax (1, (int) std::ceil ((float) area.getHeight() * scale)), true, juce::SoftwareImageType());
            juce::Graphics into (picture);
            into.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
            paint (into);
        }
        copy (g, picture, area, scale);
    }

    std::size_t size() const noexcept { return pictures.size(); }
    void clear() { pictures.clear(); }

private:
    // Device pixels per unit of g, or 0 where pictures are not used.
    static float pictureScale (juce::Graphics& g);
    static void copy (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area, float scale);
    juce::Image& pictureFor (const juce::String& key, juce::Rectangle<int> area, float scale);

    struct KeyHash
    {
        std::size_t operator() (const juce::String& s) const noexcept { return (std::size_t) s.hashCode64(); }
    };

    std::size_t capacity;
    std::unordered_map<juce::String, juce::Image, KeyHash> pictures;
};
} // namespace look
