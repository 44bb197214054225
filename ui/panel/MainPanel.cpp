#include "ui/panel/MainPanel.h"

#include "i18n/Translate.h"
#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/UpdateCheck.h"
#include "ui/panel/EditorScale.h"
#include "ui/panel/HostScan.h"
#include "ui/panel/Recording.h"

#include <cmath>

namespace panel
{
namespace
{
constexpr int tickMs = 33;
constexpr int tooltipDelayMs = 500;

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
      standalone (p.getDeliverable() == deliverable::Kind::application),
      // The address is fixed here: JUCE 7's setURL copies the empty post data through a null pointer.
      updateLink ({}, juce::URL (updatecheck::siteUrl() + "/#download")),
      barLocks (p),
      modulateView (p),
      styleEditor (p),
      rhythmEditor (p),
      tooltipWindow (this, tooltipDelayMs),
      paletteView (p),
      circleView (p),
      cadenceView (p),
      outsideView (p),
      exploreView (p),
      progressionView (p),
      scoreView (p, false),
      resultView (p),
      keyboardView (p)
{
    // The framework's default look-and-feel draws what ours does not (alerts, call-out boxes), so both
    // get the face the language needs; it stays until the next panel sets it again.
    const auto face = defaultTypefaceFor (i18n::currentLanguage());
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (face);
    lookAndFeel.setDefaultSansSerifTypefaceName (face);
    setLookAndFeel (&lookAndFeel);

    buildKeyAndSoundControls();
    wireEditors();
    buildLevelControls();
    updatecheck::start();
    buildMelodyDrumsAndKeyboardControls();

    addChildComponent (sideChainPanel);
    wireSideChain();

    wireMidiDrag();
    addCommandButtons();

    wireCommandButtons();
    installPresetActions();
    installFileActions (*this);
    wireSectionButtons();

    addChildComponent (helpOverlay);
    addChildComponent (aboutOverlay);
    addChildComponent (updateOverlay);

    wireChordViews();
    applyBuildVisibility();

    languageButton.getProperties().set (look::buttonProperty::keepCase, true);
    languageButton.onClick = [this]
    { showLanguageMenu(); };
    addAndMakeVisible (languageButton);

    advanced = prefs::reload().getBoolValue ("advanced", false);
    folded = prefs::reload().getIntValue ("folded", 0);
    advancedToggle.setToggleState (advanced, juce::dontSendNotification);

    wireAppearance();
    applyCaptionColours();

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
    hostScan.reset();
    hostWindow.reset();
    // The processor outlives the panel: its callbacks must not reach a panel that is gone.
    processor.hostSlot.onChange = nullptr;
    processor.hostSlot.onNotice = nullptr;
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

bool MainPanel::isIdle() const
{
    // An open editor or planner holds the user's unsaved work, which a new panel would not have.
    const bool editorOpen = styleEditor.isVisible() || rhythmEditor.isVisible() || modulateView.isVisible();
    return !editorOpen && fileChooser == nullptr && analysisBusyName.isEmpty() && !recordStopPending && !quitQuestionOpen && !quitAfterSave;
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
} // namespace panel
