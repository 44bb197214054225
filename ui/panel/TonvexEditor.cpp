/*
 * Hosts the panel in a resizable window, laying it out at a fixed logical size and scaling it with
 * a transform. rebuild() makes a new panel and connects its callbacks; a language or skin change
 * goes through them and ends in another rebuild, since a panel takes its words and colours when
 * built. Sizes go the other way: setScale() and refitWindow() set the editor's size, and resized()
 * derives the panel's scale from it and saves that scale. The live editors share one list and one
 * skin, so a skin change in one also rebuilds the others whose panels are idle. All of this
 * belongs to the message thread.
 */
#include "ui/panel/TonvexEditor.h"

#include "i18n/Translate.h"
#include "instruments/SamplesPack.h"
#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/MessageBox.h"
#include "ui/look/Skin.h"
#include "ui/panel/CustomColourChooser.h"

#include <algorithm>
#include <cstdlib>

namespace panel
{
namespace
{
// How long setScale() waits after asking the window to leave full screen before it tries the size
// again.
constexpr int fullScreenRetryMs = 900;
constexpr int windowBottomSpare = 8;
constexpr int customColourRoles = 6;

// An empty function means the real displays are asked; the static inside the function exists
// before its first use, whatever the start-up order.
TonvexEditor::DisplaySource& displaySourceOverride()
{
    static TonvexEditor::DisplaySource source;
    return source;
}

void showMissingSamplesAlert()
{
    // A message box needs a screen to sit on.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    look::showMessageBox (juce::MessageBoxOptions()
                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                              .withTitle ("Quellory")
                              .withButton ("OK")
                              .withMessage (i18n::translate ("Не найден файл с семплами инструментов (Quellory.samples) — рояль, гитары, струнные и живые ударные молчат, "
                                                             "синтезаторы играют.\n\nQuellory ищет этот файл рядом с программой, затем в папках ~/.local/share/Quellory "
                                                             "(или $XDG_DATA_HOME/Quellory), /usr/local/share/Quellory и /usr/share/Quellory. Положите его в одну из них или "
                                                             "переустановите Quellory.")));
}

// The colours the custom skin starts from when the user first edits it: those of the skin on show,
// with the skin's own accent rather than the one adjusted for contrast.
juce::String customColoursFromCurrentSkin()
{
    const auto& c = look::SkinColours;
    look::CustomColours seed;
    seed.background = c.background;
    seed.panel = c.panel;
    seed.card = c.card;
    seed.text = c.text;
    // The index is clamped before the table is read, so an index outside the table still gives a
    // valid row.
    seed.accent = juce::Colour (look::skinTable[(size_t) juce::jlimit (0, look::skinCount - 1, look::currentSkin.index)].roles[7]);
    seed.highlight = c.highlight;
    return look::formatCustomSkin (seed);
}
} // namespace

// The constructor adds an editor and the destructor removes it, so the pointers in the list are
// live ones.
std::vector<TonvexEditor*>& TonvexEditor::editors()
{
    static std::vector<TonvexEditor*> list;
    return list;
}

const std::vector<TonvexEditor*>& TonvexEditor::liveEditors()
{
    return editors();
}

void TonvexEditor::setDisplaySource (DisplaySource source)
{
    displaySourceOverride() = std::move (source);
}

std::vector<DisplayArea> TonvexEditor::currentDisplays()
{
    if (displaySourceOverride())
        return displaySourceOverride()();

    // fitScale() relies on this order: index 0 is its choice when no display is known to show the
    // editor.
    std::vector<DisplayArea> list;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // The main display goes first: that is the one a hidden editor measures against.
    if (const auto* main = displays.getPrimaryDisplay())
        list.push_back ({ main->totalArea, main->userArea });
    for (const auto& d : displays.displays)
        if (!d.isMain)
            list.push_back ({ d.totalArea, d.userArea });
    return list;
}

// Creates the desktop, the default look and the fonts ahead of the first editor, so that editor
// need not wait for them. Returns true only for the call that did the work.
bool TonvexEditor::prepareFirstEditor (int language)
{
    static bool prepared = false;
    const char* display = std::getenv ("DISPLAY");
    if (prepared || !editors().empty() || display == nullptr || *display == 0)
        return false;
    // Set only after the checks pass, so a call made without a display does not use up the one
    // preparation.
    prepared = true;
    juce::Desktop::getInstance();
    juce::LookAndFeel::getDefaultLookAndFeel();
    look::prepareFonts (language, look::isHandDrawnSkin (look::loadSkinIndex()));
    return true;
}

TonvexEditor::TonvexEditor (TonvexProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      standalone (p.getDeliverable() == deliverable::Kind::application)
{
    editors().push_back (this);

    // The palette must be in place before rebuild(), because the panel is built with the current
    // skin.
    look::skinPalette (look::loadSkinIndex());
    rebuild();

    setResizable (true, true);
    applySizeLimits();

    const int height = logicalHeightNow();
    // The application takes its scale from the preferences and the plug-in from its processor.
    // Zero means none was chosen yet, and the test below also turns a NaN into the fitting scale.
    float scale = 0.0f;
    if (standalone)
    {
        scale = prefs::loadEditorScale (true);
        processor.uiScale = scale;
    }
    else
    {
        scale = processor.uiScale;
    }
    if (!(scale > 0.0f))
        scale = fitScale();
    const auto size = scaledSize (scale, height);
    setSize (size.x, size.y);

    // Set only after the first setSize(), so the resized() it causes does not save the opening
    // size as one the user chose.
    initialised = true;
    logicalHeight = height;

    // A scale that is unset, or larger than the display now allows, is chosen anew. In a plug-in
    // opened for the first time uiScale is still 0 here, as resized() has not been storing it.
    if (const float kept = processor.uiScale; kept <= 0.0f || fitScale() < kept)
        setScale (0.0f);

    if (deliverable::alertsMissingSamples (processor.getDeliverable()))
        showMissingSamplesAlertOnce();
}

TonvexEditor::~TonvexEditor()
{
    auto& list = editors();
    // The editor leaves the list before its panel is destroyed, so code walking the list does not
    // meet one that is half gone.
    if (auto it = std::find (list.begin(), list.end(), this); it != list.end())
        list.erase (it);
    panel.reset();
}

void TonvexEditor::showMissingSamplesAlertOnce()
{
    // The alert is posted rather than shown here, so the constructor finishes before a box
    // appears.
    if (TonvexProcessor::claimMissingSamplesAlert (synth::loadSamplePack().isMapped()))
        juce::MessageManager::callAsync (showMissingSamplesAlert);
}

// The height that goes with logicalWidth for sizes, limits and the aspect ratio. In the plug-in it
// follows the panel, so refitWindow() must run when the panel's height changes.
int TonvexEditor::logicalHeightNow() const noexcept
{
    if (standalone)
        return standaloneLogicalHeight;
    return panel != nullptr ? panel->panelHeight : defaultPanelHeight;
}

void TonvexEditor::applySizeLimits()
{
    const int height = logicalHeightNow();
    const auto limits = sizeLimitsFor (height);
    setResizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);
    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio ((double) logicalWidth / (double) height);
}

void TonvexEditor::rebuild()
{
    // Stored before the panel is made, since its texts are translated while it is built.
    i18n::uiLanguage.store (processor.interfaceLanguage.load());

    // The old panel goes first; assigning the new one alone would build it while the old one still
    // existed.
    panel.reset();
    panel = std::make_unique<MainPanel> (processor);

    juce::Component::SafePointer<TonvexEditor> safe (this);
    // The language, skin and colour callbacks are posted, because they can lead to rebuild(),
    // which destroys the panel and the very function that is running. The safe pointer covers an
    // editor closed before the message arrives. Scale and refit keep the panel, so they run at
    // once.
    panel->onLanguage = [safe] (int language)
    {
        juce::MessageManager::callAsync ([safe, language]
                                         {
                                             if (safe != nullptr)
                                                 safe->switchLanguage (language); });
    };
    panel->onSkin = [safe] (int skin)
    {
        juce::MessageManager::callAsync ([safe, skin]
                                         {
                                             if (safe != nullptr)
                                                 safe->switchSkin (skin); });
    };
    panel->onEditColour = [safe] (int role, juce::Rectangle<int> area)
    {
        juce::MessageManager::callAsync ([safe, role, area]
                                         {
                                             if (safe != nullptr)
                                                 safe->editCustomColour (role, area); });
    };
    panel->onScale = [safe] (float scale)
    {
        if (safe != nullptr)
            safe->setScale (scale);
    };
    panel->onRefit = [safe]
    {
        if (safe != nullptr)
            safe->refitWindow();
    };
    panel->fitScale = [safe]
    { return safe != nullptr ? safe->fitScale() : maximumScale; };

    panel->setVisible (true);
    addAndMakeVisible (*panel, 0); // below the corner resizer
    // A rebuild leaves the editor's size as it was, so no resize would come by itself to place the
    // new panel.
    resized();
}

void TonvexEditor::paint (juce::Graphics& g)
{
    g.fillAll (look::SkinColours.background);
}

void TonvexEditor::paintOverChildren (juce::Graphics& g)
{
    if (panel == nullptr)
        return;
    // Continues the panel's overlay shade into the margins around it, so an open overlay dims the
    // whole window. getLocalArea() takes the panel's transform into account, so what is cut out is
    // the panel as shown.
    juce::RectangleList<int> around (getLocalBounds());
    around.subtract (getLocalArea (panel.get(), panel->getLocalBounds()));
    if (around.isEmpty() || !g.clipRegionIntersects (around.getBounds()))
        return;
    const auto shade = panel->overlayShade();
    if (shade.isTransparent())
        return;
    g.setColour (shade);
    g.fillRectList (around);
}

bool TonvexEditor::isInFullScreen() const
{
    if (!standalone)
        return false;
    auto* peer = getPeer();
    if (peer == nullptr)
        return false;
    // Full screen can be entered through the window's own state or through the desktop's kiosk
    // mode, so both are checked.
    return peer->isFullScreen() || juce::Desktop::getInstance().getKioskModeComponent() == getTopLevelComponent();
}

float TonvexEditor::fitScale() const
{
    const auto displays = currentDisplays();
    if (displays.empty())
        return 1.0f;
    int index = 0; // the main display
    // A hidden editor has no useful screen position and is measured against the main display, as
    // is one that no listed display shows.
    if (isShowing())
    {
        const int showing = displayShowing (displays, getScreenBounds());
        if (showing >= 0)
            index = showing;
    }
    return fitScaleForUserArea (displays[(size_t) index].userArea, standalone, logicalHeightNow());
}

void TonvexEditor::setScale (float scale)
{
    // Leaving full screen is not immediate, so the size is set on a second try after the delay. If
    // the window is still in full screen then, the request is dropped instead of being repeated.
    if (isInFullScreen())
    {
        if (auto* peer = getPeer())
            peer->setFullScreen (false);
        juce::Component::SafePointer<TonvexEditor> safe (this);
        juce::Timer::callAfterDelay (fullScreenRetryMs,
                                     [safe, scale]
                                     {
                                         if (safe != nullptr && !safe->isInFullScreen())
                                             safe->setScale (scale);
                                     });
        return;
    }

    const float chosen = chosenScale (scale, fitScale());
    processor.uiScale = chosen;
    saveEditorScale (standalone, chosen);
    const auto size = scaledSize (chosen, logicalHeightNow());
    setSize (size.x, size.y);
}

void TonvexEditor::resized()
{
    if (panel == nullptr)
        return;

    const bool fullScreen = isInFullScreen();
    const bool topAligned = standalone && !fullScreen;
    // The application's window leaves room for at least the default height, so a shorter panel is
    // not enlarged to fill it and stands at the top; otherwise the panel is centred.
    const int fitHeight = topAligned ? juce::jmax (defaultPanelHeight, panel->panelHeight) : panel->panelHeight;
    // The smaller ratio wins so that nothing is cut off: a window 1.2 times the logical width but
    // 0.9 times the height shows the panel at 0.9.
    const float scale = juce::jmin ((float) getWidth() / (float) logicalWidth, (float) getHeight() / (float) juce::jmax (1, fitHeight));
    const float left = ((float) getWidth() - (float) logicalWidth * scale) / 2.0f;
    const float top = topAligned ? 0.0f : ((float) getHeight() - (float) panel->panelHeight * scale) / 2.0f;

    // The bounds stay in logical pixels at any window size; the transform below does the scaling
    // and the centring.
    panel->setBounds (0, 0, logicalWidth, panel->panelHeight);

    // A refit asked for in full screen was put off, and is done now that the window is normal
    // again. It is posted because it may resize the editor from within this resize. Several
    // resizes can post several calls; the first clears the flag and the rest do nothing.
    if (wasFullScreen && !fullScreen)
    {
        juce::Component::SafePointer<TonvexEditor> safe (this);
        juce::MessageManager::callAsync ([safe]
                                         {
                                             if (safe != nullptr && safe->wasFullScreen)
                                                 safe->refitWindow(); });
    }

    // An editor with no area yet (before its first size) has no scale to show the panel at.
    if (scale > 0.0f)
        panel->setTransform (juce::AffineTransform::scale (scale).translated (left, top));

    // A size made by hand is remembered as the scale the panel is shown at: a window of another
    // shape than the panel's shows it at the smaller of its two scales, and the next start opens
    // at what the user last saw (the width alone would open it far larger).
    if (initialised && scale > 0.0f && !fullScreen)
    {
        processor.uiScale = scale;
        saveEditorScale (standalone, scale);
    }
}

void TonvexEditor::refitWindow()
{
    // The window cannot take a new size in full screen, so the panel is only laid out again and
    // the flag makes resized() call back later.
    if (initialised && isInFullScreen())
    {
        wasFullScreen = true;
        resized();
        return;
    }

    wasFullScreen = false;
    const int height = logicalHeightNow();
    // While the constructor is still running only the limits and the height are noted; it sets the
    // size itself.
    if (!initialised)
    {
        applySizeLimits();
        logicalHeight = height;
        return;
    }
    if (standalone && height == logicalHeight)
    {
        resized();
        return;
    }
    logicalHeight = height;

    auto* top = getTopLevelComponent();
    const bool windowed = top != this && standalone;
    const auto windowPosition = windowed ? top->getPosition() : juce::Point<int>();

    const float kept = processor.uiScale;
    // The stored scale is preferred, as it keeps the panel's size on screen when its height
    // changes; the present width is used only when none is stored.
    float scale = kept > 0.0f ? kept : (float) getWidth() / (float) logicalWidth;

    bool capped = false;
    juce::Rectangle<int> userArea;
    int titleBar = fallbackTitleBarHeight;
    if (windowed)
    {
        const auto displays = currentDisplays();
        const int index = displayShowing (displays, top->getScreenBounds());
        if (index >= 0)
            userArea = displays[(size_t) index].userArea;
        // Without a window manager (a bare X server) the frame is reported as 0 px.
        if (auto* peer = top->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent(); frame && (*frame).getTop() >= 1)
                titleBar = (*frame).getTop();
        if (userArea.getWidth() >= 1 && userArea.getHeight() >= 1)
        {
            scale = juce::jmin (scale, (float) (userArea.getHeight() - titleBar - windowBottomSpare) / (float) height);
            capped = true;
        }
    }

    // The old ratio and limits belong to the old height and would bend the new size, so they are
    // lifted first (a ratio of 0 means none). applySizeLimits() must follow setSize() to put back
    // those for the new height.
    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio (0.0);
    setResizeLimits (1, 1, 10000, 10000);
    processor.uiScale = scale;
    const auto size = scaledSize (scale, height);
    setSize (size.x, size.y);
    applySizeLimits();

    if (windowed && capped)
    {
        const int bottom = windowPosition.y + top->getHeight();
        if (bottom > userArea.getBottom())
        {
            const int y = juce::jmax (userArea.getBottom() - top->getHeight(), userArea.getY() + titleBar);
            if (y != windowPosition.y)
                top->setTopLeftPosition (windowPosition.x, y);
        }
    }

    // setSize() causes no resize when the size is unchanged, so the panel is placed here in any
    // case.
    resized();
}

void TonvexEditor::editCustomColour (int role, juce::Rectangle<int> screenArea)
{
    const bool seeded = look::currentSkin.index != look::customSkinIndex;
    // Editing starts from the colours on show: they are copied to the custom skin first, so only
    // the edited role will look different. This must come before customSkinColours() is read
    // below.
    if (seeded)
    {
        look::saveCustomSkin (customColoursFromCurrentSkin());
        look::saveSkinIndex (look::customSkinIndex);
    }

    const auto start = look::customSkinColours()[juce::jlimit (0, customColourRoles - 1, role)];

    juce::Component::SafePointer<TonvexEditor> safe (this);
    auto chooser = makeCustomColourChooser (role, start,
                                            [safe]
                                            {
                                                juce::MessageManager::callAsync ([safe]
                                                                                 {
                                                                                     // The panel is looked up when the message arrives,
                                                                                     // not when the chooser is made, because each skin
                                                                                     // change replaces it.
                                                                                     if (safe != nullptr && safe->panel != nullptr && safe->panel->onSkin)
                                                                                         safe->panel->onSkin (look::customSkinIndex); });
                                            });

    // onSkin posts its work, so the rebuild comes after the chooser below has opened.
    if (seeded && panel != nullptr && panel->onSkin)
        panel->onSkin (look::customSkinIndex);

    // The box is a child of the editor, not of the panel, so it stays open while colour changes
    // rebuild the panel. The area arrives in screen coordinates and is converted to the editor's.
    juce::CallOutBox::launchAsynchronously (std::move (chooser), getLocalArea (nullptr, screenArea), this);
}

void TonvexEditor::switchLanguage (int language)
{
    // The processor must have the language first, since rebuild() reads it from there.
    processor.setInterfaceLanguage (language);
    rebuild();
}

void TonvexEditor::switchSkin (int skinIndex)
{
    look::skinPalette (skinIndex);

    // A copy: a rebuild never adds or removes editors, but the list is not this loop's to trust.
    const auto others = editors();
    for (auto* other : others)
    {
        if (other == this)
            continue;
        // A rebuild destroys the panel along with whatever it is doing, so another editor's busy
        // panel is left as it is. This editor's own panel is rebuilt below without that check, as
        // the change came from it.
        if (other->panel == nullptr || other->panel->isIdle())
        {
            other->rebuild();
            other->repaint();
        }
    }

    rebuild();
    repaint();

    // The appearance panel stays open on the new panel, so the user can try skin after skin.
    if (panel != nullptr)
        panel->openSkinPicker();
}
} // namespace panel
