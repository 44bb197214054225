#include "ui/panel/MainPanel.h"

#include "i18n/Translate.h"
#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/UpdateCheck.h"
#include "ui/panel/EditorScale.h"

#include <cmath>

namespace panel
{
namespace
{
constexpr int tickMs = 33;
constexpr int undoEveryTicks = 8;
constexpr int tooltipDelayMs = 500;
constexpr int cardGap = 10;
constexpr int foldedCardHeight = 40;

// The language menu lists English first; item ids are language + 1.
constexpr int languageMenuOrder[] = { i18n::english, i18n::russian, i18n::spanish, i18n::german,
                                      i18n::french, i18n::italian, i18n::japanese, i18n::chinese };

// Buttons never take the keyboard focus, so shortcuts and the computer keyboard keep reaching the panel.
void keepFocusOffButtons (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setWantsKeyboardFocus (false);
        keepFocusOffButtons (*child);
    }
}
} // namespace

MainPanel::PaintedPanel::~PaintedPanel() = default;

void MainPanel::PaintedPanel::paint (juce::Graphics& g)
{
    if (paintFunction)
        paintFunction (g, getLocalBounds());
}

juce::String MainPanel::defaultTypefaceFor (int language)
{
    if (language == i18n::japanese)
        return look::japaneseFamily;
    if (language == i18n::chinese)
        return look::chineseFamily;
    return {};
}

bool MainPanel::sectionWaitingShown (int section, int pendingSection, juce::uint32 milliseconds) noexcept
{
    return section == pendingSection && (milliseconds / (juce::uint32) waitingBlinkMs) % 2 == 0;
}

MainPanel::MainPanel (TonvexProcessor& p)
    : processor (p),
      barLocks (p),
      standalone (p.getDeliverable() == deliverable::Kind::application),
      modulateView (p),
      styleEditor (p),
      rhythmEditor (p),
      tooltipWindow (this, tooltipDelayMs),
      paletteView (p),
      circleView (p),
      cadenceView (p),
      outsideView (p),
      exploreView (p),
      progressionView (p)
{
    // The framework's default look-and-feel draws what ours does not (alerts, call-out boxes), so both
    // get the face the language needs; it stays until the next panel sets it again.
    const auto face = defaultTypefaceFor (i18n::currentLanguage());
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (face);
    lookAndFeel.setDefaultSansSerifTypefaceName (face);
    setLookAndFeel (&lookAndFeel);

    wireEditors();
    updatecheck::start();

    sideChainPanel.setInterceptsMouseClicks (false, false);
    addChildComponent (sideChainPanel);

    wireMidiDrag();

    static const char* const letters[] = { "A", "B", "C" };
    for (size_t k = 0; k < sectionButtons.size(); ++k)
    {
        sectionButtons[k].setButtonText (letters[k]);
        sectionButtons[k].letter = letters[k];
        addAndMakeVisible (sectionButtons[k]);
    }

    addChildComponent (helpOverlay);
    addChildComponent (aboutOverlay);
    addChildComponent (updateOverlay);

    wireChordViews();

    languageButton.setButtonText (i18n::languageCode (i18n::currentLanguage()));
    languageButton.getProperties().set (look::buttonProperty::keepCase, true);
    languageButton.onClick = [this]
    { showLanguageMenu(); };
    addAndMakeVisible (languageButton);

    advanced = prefs::reload().getBoolValue ("advanced", false);
    folded = prefs::reload().getIntValue ("folded", 0);

    wireAppearance();

    setSize (logicalWidth, defaultPanelHeight);
    setPage (processor.page);
    keepFocusOffButtons (*this);
    buildTour();
    applyPanelHeight();
    postFirstRunTour();

    // Captions and states are current before the first paint.
    timerCallback();
    startTimer (tickMs);
}

MainPanel::~MainPanel()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void MainPanel::editChain (const std::function<void (theory::Progression&)>& edit)
{
    theory::Progression chain;
    {
        const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
        chain = processor.progression;
    }
    const int countBefore = chain.count;
    edit (chain);
    {
        const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
        processor.progression = chain;
    }
    if (chain.count != countBefore)
        processor.selectedSlotsMask = 0;
    if (processor.selectedSlot >= chain.count)
        processor.selectedSlot = chain.count - 1;
    progressionView.repaint();
}

void MainPanel::addSlot (const theory::Slot& slot)
{
    int appended = -1;
    editChain ([&slot, &appended] (theory::Progression& chain)
               {
                   if (chain.count >= theory::maxSlots)
                       return;
                   chain.slots[(size_t) chain.count] = slot;
                   appended = chain.count++; });
    if (appended >= 0)
        processor.selectedSlot = appended;
}

int MainPanel::panelHeightFor (bool isStandalone, bool isAdvanced, int foldedBits) noexcept
{
    const bool keyboardFolded = (foldedBits & 8) != 0;
    const int bottomMargin = 12;
    const int leftBottom = 626 + (keyboardFolded ? foldedCardHeight : 222);
    if (!isStandalone)
        return keyboardFolded ? leftBottom + bottomMargin : 860;

    const int sound = (foldedBits & 1) != 0 ? foldedCardHeight : (isAdvanced ? 352 : 252);
    const int drums = (foldedBits & 2) != 0 ? foldedCardHeight : 148;
    const int melody = (foldedBits & 4) != 0 ? foldedCardHeight : (isAdvanced ? 190 : 142);
    const int rightBottom = 90 + sound + cardGap + drums + cardGap + melody;
    return juce::jmax (rightBottom, leftBottom) + bottomMargin;
}

void MainPanel::applyPanelHeight()
{
    updateViewVisibility();
    panelHeight = panelHeightFor (standalone, advanced, folded);
    if (getHeight() != panelHeight)
        setBounds (getX(), getY(), logicalWidth, panelHeight);
    resized();
    repaint();
    if (onRefit)
        onRefit();
}

bool MainPanel::isIdle() const
{
    // An open editor or planner holds the user's unsaved work, which a new panel would not have.
    const bool editorOpen = styleEditor.isVisible() || rhythmEditor.isVisible() || modulateView.isVisible();
    return !editorOpen && fileChooser == nullptr && analysisBusyName.isEmpty() && !recordStopPending;
}

void MainPanel::timerCallback()
{
    ++tickCount;
    if (tickCount % undoEveryTicks == 0)
        processor.undoTick();
    updateSectionBlink();
    refreshViews();
    offerUpdateNotice();
}

void MainPanel::updateSectionBlink()
{
    const int pending = processor.pendingVariant.load();
    const auto now = juce::Time::getMillisecondCounter();
    for (int k = 0; k < (int) sectionButtons.size(); ++k)
    {
        auto& button = sectionButtons[(size_t) k];
        const bool waiting = sectionWaitingShown (k, pending, now);
        if ((bool) button.getProperties().getWithDefault (look::buttonProperty::waiting, false) != waiting)
        {
            button.getProperties().set (look::buttonProperty::waiting, waiting);
            button.repaint();
        }
    }
}

juce::PopupMenu MainPanel::languageMenu (int currentLanguage)
{
    juce::PopupMenu menu;
    // The names are UTF-8 ("Español", "日本語"): a plain char pointer would reach JUCE as Latin-1.
    for (int language : languageMenuOrder)
        menu.addItem (language + 1, juce::String::fromUTF8 (i18n::languageDisplayName (language)), true, language == currentLanguage);
    return menu;
}

void MainPanel::showLanguageMenu()
{
    auto menu = languageMenu (i18n::uiLanguage.load());
    menu.setLookAndFeel (&languageButton.getLookAndFeel());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&languageButton),
                        [safe = juce::WeakReference<MainPanel> (this)] (int result)
                        {
                            if (result == 0 || safe == nullptr || result - 1 == i18n::uiLanguage.load())
                                return;
                            if (safe->onLanguage)
                                safe->onLanguage (result - 1);
                        });
}

void MainPanel::paint (juce::Graphics& g)
{
    const auto& c = look::SkinColours;
    const auto& s = look::currentSkin;
    g.fillAll (c.background);

    for (auto card : { headerArea, pageArea, chainArea, soundArea, drumsArea, melodyArea, keyboardArea })
    {
        if (card.isEmpty())
            continue;
        const auto area = card.toFloat();
        g.setGradientFill (juce::ColourGradient::vertical (s.cardFillTop, area.getY(), s.cardFillBottom, area.getBottom()));
        g.fillRoundedRectangle (area, s.panelRadius);
        look::drawSketchBox (g, juce::Colours::transparentBlack, s.cardOutline, area, s.panelRadius, juce::jmax (1.0f, s.strokeWidth));
    }

    // The logo and the two-coloured wordmark; a click on them opens the about box.
    look::drawLogo (g, juce::Rectangle<float> ((float) headerArea.getX() + 12.0f, (float) headerArea.getY() + 11.0f, 46.0f, 46.0f));
    const auto wordFont = look::skinFont (21.0f, true);
    g.setFont (wordFont);
    const juce::String first ("Quell"), second ("ory");
    const int firstWidth = (int) std::ceil (look::textWidth (wordFont, first));
    g.setColour (s.styleColour (4));
    g.drawText (first, headerArea.getX() + 70, headerArea.getY() + 13, 200, 24, juce::Justification::centredLeft, true);
    const auto header = s.styleColour (3);
    const float brightness = std::sqrt (0.241f * header.getFloatRed() * header.getFloatRed() + 0.691f * header.getFloatGreen() * header.getFloatGreen() + 0.068f * header.getFloatBlue() * header.getFloatBlue());
    g.setColour (juce::Colour (brightness > 0.6f ? 0xffc99400 : 0xfff5c542));
    g.drawText (second, headerArea.getX() + 70 + firstWidth, headerArea.getY() + 13, 120, 24, juce::Justification::centredLeft, true);
}

void MainPanel::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isOnLogo (e.getPosition()) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void MainPanel::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown() || !isOnLogo (e.getPosition()))
        return;
    aboutOverlay.setBounds (getLocalBounds());
    aboutOverlay.setVisible (true);
    aboutOverlay.toFront (false);
}

void MainPanel::resized()
{
    // The cards are fixed in logical pixels; the right-hand column shares the panel's height among its
    // open cards so that it ends 12 px above the panel's bottom.
    headerArea = { 14, 12, 1652, 68 };
    pageArea = { 14, 90, 1140, 336 };
    chainArea = { 14, 478, 1140, 138 };
    keyboardArea = { 14, 626, 1140, (folded & 8) != 0 ? foldedCardHeight : 222 };

    const bool soundFolded = (folded & 1) != 0, drumsFolded = standalone && (folded & 2) != 0, melodyFolded = (folded & 4) != 0;
    const int sound = standalone ? (advanced ? 352 : 252) : (advanced ? 214 : 158);
    const int drums = 148;
    const int melody = advanced ? 190 : 142;
    const int open = (soundFolded ? 0 : 1) + (standalone && !drumsFolded ? 1 : 0) + (melodyFolded ? 0 : 1);
    int extra = 0;
    if (open > 0)
    {
        const int used = (soundFolded ? 50 : sound + cardGap) + (standalone ? (drumsFolded ? foldedCardHeight : drums) : 0) + (melodyFolded ? foldedCardHeight : melody);
        extra = juce::jmax (0, panelHeight - used - (standalone ? 112 : 102)) / open;
    }
    soundArea = { 1166, 90, 500, soundFolded ? foldedCardHeight : sound + extra };
    if (standalone)
    {
        drumsArea = { 1166, soundArea.getHeight() + 100, 500, drumsFolded ? foldedCardHeight : drums + extra };
        melodyArea = { 1166, soundArea.getHeight() + drumsArea.getHeight() + 110, 500, melodyFolded ? foldedCardHeight : melody + extra };
    }
    else
    {
        drumsArea = {};
        melodyArea = { 1166, soundArea.getHeight() + 100, 500, melodyFolded ? foldedCardHeight : melody + extra };
    }

    // The bar locks sit in the melody card, moved down by half of the card's extra height.
    const int melodyExtra = melodyFolded ? 0 : (melodyArea.getHeight() - melody) / 2;
    const bool recordMelodyShown = !standalone && !melodyFolded && processor.param.autoMelody != nullptr && processor.param.autoMelody->load() > 0.5f;
    barLocks.setBounds (1182, melodyArea.getY() + melodyExtra + 148, recordMelodyShown ? 252 : 468, 28);

    layoutViews();

    languageButton.setBounds (headerArea.getX() + 256, headerArea.getY() + 22, 60, 24);
    for (int k = 0; k < (int) sectionButtons.size(); ++k)
        sectionButtons[(size_t) k].setBounds (270 + 30 * k, 485, 28, 26);
}
} // namespace panel
