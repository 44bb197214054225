#include "ui/look/Fonts.h"

#include "i18n/Translate.h"
#include "processor/Folders.h"
#include "ui/look/MergedTypeface.h"
#include "ui/look/Skin.h"

#include <map>
#include <utility>
#include <vector>

namespace look
{
const char* const japaneseFamily = "IPAPGothic"; // the proportional cut: Latin names read naturally
const char* const japaneseBoldFamily = "Noto Sans CJK JP"; // IPA Gothic has no bold cut
const char* const chineseFamily = "Noto Sans CJK SC";
const char* const handFamily = "Klee One";

namespace
{
constexpr float largeSize = 17.0f;
constexpr float cjkHeightFactor = 0.93f;
constexpr float handHeightFactor = 1.12f;
const char* const handStyle = "SemiBold"; // the boldest cut of the handwriting font
const char* const cjkCollectionNames[] = { "NotoSansCJK-Regular", "NotoSansCJK-Bold" };

juce::File findCollection (const juce::String& baseName)
{
    const auto fileName = baseName + ".ttc";
    const juce::File debianPlace ("/usr/share/fonts/opentype/noto/" + fileName);
    if (debianPlace.existsAsFile())
        return debianPlace;
    for (auto root : { juce::File ("/usr/share/fonts"), juce::File ("/usr/local/share/fonts"),
                       juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/fonts") })
        if (root.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (root, true, fileName, juce::File::findFiles))
                return entry.getFile();
    return {};
}

// JUCE 7 scans only .ttf and .otf files, but the Chinese sans comes as a font collection (.ttc).
// Presented under an .otf name it is scanned like any font, every face of the collection included.
// The scan opens every face of two 20 MB collections, which costs more than all the rest of a
// window's first opening, so it is made only when a family the system's own fonts lack is asked for.
// JUCE keeps the scanned paths for the life of the process, so once scanned, links that vanish (a
// cleaner of the temporary folder, or a test that renews its folders) are put back at the same place
// before any typeface is opened: a face whose file is gone would be opened as nothing.
class FontCollections
{
public:
    static FontCollections& instance()
    {
        static FontCollections collections;
        return collections;
    }

    // Puts back vanished links to collections already scanned.
    void keepReachable()
    {
        const juce::ScopedLock sl (lock);
        if (scanned)
            renewLinks();
    }

    // Scans the collections once, with their links in place.
    void scan()
    {
        const juce::ScopedLock sl (lock);
        renewLinks();
        if (!scanned && !links().empty())
            juce::Typeface::scanFolderForFonts (folder);
        scanned = true;
    }

private:
    FontCollections() = default;

    const std::vector<std::pair<juce::File, juce::File>>& links()
    {
        static const std::vector<std::pair<juce::File, juce::File>> found = [this]
        {
            std::vector<std::pair<juce::File, juce::File>> all;
            for (auto* name : cjkCollectionNames)
                if (const auto collection = findCollection (name); collection.existsAsFile())
                    all.emplace_back (collection, folder.getChildFile (juce::String (name) + ".otf"));
            return all;
        }();
        return found;
    }

    void renewLinks()
    {
        for (const auto& [collection, link] : links())
            if (link.getLinkedTarget() != collection)
            {
                folder.createDirectory();
                collection.createSymbolicLink (link, true);
            }
    }

    juce::CriticalSection lock;
    const juce::File folder = folders::privateTemp().getChildFile ("fonts");
    bool scanned = false;
};

// A typeface drawn at the size of another: its outlines and advances scaled so that a reference
// ideograph stands as tall as in the other, with the other's line metrics. The bold Japanese face is
// another family, whose glyphs are a third smaller at the same font height; so scaled, a bold word
// and a regular one beside it are the same size and sit on the same lines.
class SizedLike final : public juce::Typeface
{
public:
    SizedLike (juce::Typeface::Ptr face, juce::Typeface& model)
        : juce::Typeface (face->getName(), face->getStyle()), inner (std::move (face)),
          factor (referenceHeight (model) > 0.0f && referenceHeight (*inner) > 0.0f ? referenceHeight (model) / referenceHeight (*inner) : 1.0f),
          ascent (model.getAscent()), descent (model.getDescent()), toPoints (model.getHeightToPointsFactor())
    {
    }

    float getAscent() const override { return ascent; }
    float getDescent() const override { return descent; }
    float getHeightToPointsFactor() const override { return toPoints; }
    float getStringWidth (const juce::String& text) override { return inner->getStringWidth (text) * factor; }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        const int first = xOffsets.size();
        inner->getGlyphPositions (text, glyphs, xOffsets);
        for (int i = first; i < xOffsets.size(); ++i)
            xOffsets.set (i, xOffsets[i] * factor);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        if (!inner->getOutlineForGlyph (glyphNumber, path))
            return false;
        path.applyTransform (juce::AffineTransform::scale (factor));
        return true;
    }

private:
    // The height of the ideograph 国 (U+56FD), which both faces draw filling their square.
    static float referenceHeight (juce::Typeface& typeface)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString ((juce::juce_wchar) 0x56fd), glyphs, offsets);
        juce::Path path;
        if (glyphs.isEmpty() || !typeface.getOutlineForGlyph (glyphs.getFirst(), path))
            return 0.0f;
        return path.getBounds().getHeight();
    }

    juce::Typeface::Ptr inner;
    float factor, ascent, descent, toPoints;
};

bool familyInstalled (const juce::String& family) { return juce::Font::findAllTypefaceNames().contains (family); }

// The typefaces made so far. Freed with JUCE's other shutdown objects, before JUCE counts what leaked.
struct FontCache : juce::DeletedAtShutdown
{
    ~FontCache() override { clearSingletonInstance(); }

    juce::CriticalSection lock;
    std::map<juce::String, juce::Typeface::Ptr> merged, byFamily;
    juce::Typeface::Ptr defaults[2];

    JUCE_DECLARE_SINGLETON (FontCache, true)
};
JUCE_IMPLEMENT_SINGLETON (FontCache)

juce::Typeface::Ptr systemTypeface (const juce::String& family, const juce::String& style)
{
    auto& collections = FontCollections::instance();
    if (familyInstalled (family))
        collections.keepReachable();
    else
        collections.scan();
    auto typeface = juce::Typeface::createSystemTypefaceFor (juce::Font (family, style, 10.0f));
    // A family that is not installed gives a typeface without a name and without glyphs.
    return typeface != nullptr && typeface->getName().isNotEmpty() ? typeface : nullptr;
}

juce::Typeface::Ptr defaultSans (bool bold)
{
    FontCollections::instance().keepReachable();
    // Straight from the system's fonts, not through the default look-and-feel, whose face follows
    // the language of the last panel made: a fallback opened late must be the same as one opened early.
    return juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, bold ? juce::Font::bold : juce::Font::plain));
}

// The main typeface followed by the ones that supply what it lacks, built once per face. Those are
// opened only when a character needs them.
juce::Typeface::Ptr mergedTypeface (juce::Typeface::Ptr primary, bool bold)
{
    auto* cache = FontCache::getInstance();
    if (cache == nullptr)
        return primary;
    auto& made = cache->merged;
    const juce::ScopedLock sl (cache->lock);

    const auto key = (primary != nullptr ? primary->getName() + "|" + primary->getStyle() : juce::String()) + (bold ? "|b" : "|r");
    if (auto found = made.find (key); found != made.end())
        return found->second;

    const juce::String weight = bold ? "Bold" : "Regular";
    std::vector<MergedTypeface::Opener> fallbacks { [bold]
                                                    { return defaultSans (bold); },
                                                    [weight]
                                                    { return systemTypeface (chineseFamily, weight); },
                                                    []
                                                    { return systemTypeface (japaneseFamily, "Regular"); } };
    juce::Typeface::Ptr merged (new MergedTypeface ({ primary }, std::move (fallbacks)));
    made.emplace (key, merged);
    return merged;
}

juce::Typeface::Ptr typefaceFor (const juce::String& family, const juce::String& style, bool bold, const char* sizedLikeFamily = nullptr)
{
    auto* cache = FontCache::getInstance();
    if (cache == nullptr)
        return systemTypeface (family, style);
    auto& made = cache->byFamily;
    auto& lock = cache->lock;
    {
        const juce::ScopedLock sl (lock);
        if (auto found = made.find (family + "|" + style); found != made.end())
            return found->second;
    }
    auto primary = systemTypeface (family, style);
    if (primary != nullptr && sizedLikeFamily != nullptr)
        if (auto model = systemTypeface (sizedLikeFamily, "Regular"))
            primary = new SizedLike (primary, *model);
    auto merged = mergedTypeface (primary != nullptr ? primary : defaultSans (bold), bold);
    const juce::ScopedLock sl (lock);
    made.emplace (family + "|" + style, merged);
    return merged;
}

juce::Typeface::Ptr defaultTypeface (bool bold)
{
    auto* cache = FontCache::getInstance();
    if (cache == nullptr)
        return defaultSans (bold);
    const juce::ScopedLock sl (cache->lock);
    auto& face = cache->defaults[bold ? 1 : 0];
    if (face == nullptr)
        face = mergedTypeface (defaultSans (bold), bold);
    return face;
}
} // namespace

float effectiveFontSize (float size) noexcept
{
    return size < largeSize ? size + 1.0f + 0.2f * (largeSize - size) : size;
}

bool handFontAvailable()
{
    static const bool available = juce::Font::findAllTypefaceNames().contains (handFamily, false);
    return available;
}

namespace
{
juce::Font fontFor (float size, bool bold, int language, bool handDrawn)
{
    const float height = effectiveFontSize (size);

    // The language comes first: on the hand-drawn skin Japanese and Chinese keep their own fonts.
    if (language == i18n::japanese)
        return juce::Font (bold ? typefaceFor (japaneseBoldFamily, "Bold", true, japaneseFamily) : typefaceFor (japaneseFamily, "Regular", false))
            .withHeight (height * cjkHeightFactor);
    if (language == i18n::chinese)
        return juce::Font (typefaceFor (chineseFamily, bold ? "Bold" : "Regular", bold)).withHeight (height * cjkHeightFactor);
    if (handDrawn)
    {
        auto face = handFontAvailable() ? typefaceFor (handFamily, handStyle, true) : defaultTypeface (true);
        return juce::Font (face).withHeight (height * handHeightFactor);
    }
    return juce::Font (defaultTypeface (bold)).withHeight (height);
}
} // namespace

juce::Font skinFont (float size, bool bold)
{
    return fontFor (size, bold, i18n::currentLanguage(), currentSkin.handDrawn);
}

void prepareFonts (int language, bool handDrawn)
{
    // The glyphs nearly every text of the window uses; Russian texts are Cyrillic (U+0410..U+044F).
    juce::String common ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;-+#%()/");
    if (language == i18n::russian)
        for (juce::juce_wchar letter = 0x410; letter <= 0x44f; ++letter)
            common += juce::String::charToString (letter);
    for (const bool bold : { false, true })
        textWidth (fontFor (12.0f, bold, language, handDrawn), common);
}

float textWidth (const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat (text); }

bool fontHasGlyph (const juce::Font& font, juce::juce_wchar character)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return false;
    if (auto* merged = dynamic_cast<MergedTypeface*> (typeface.get()))
        return merged->hasGlyph (character);
    return MergedTypeface::typefaceHasGlyph (*typeface, character);
}
} // namespace look
