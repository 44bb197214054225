/*
 * Builds processors directly, without a host, and checks their initial values, bus layouts, saved
 * state, audition queue and use of state shared across the process. Tests get a processor from
 * makeProcessor, which decides whether it acts as the application or a plug-in; the state tests
 * then pass bytes from stateOf, or hand-made ones, to setStateInformation and read the members
 * back. The preferences, the sample and drum banks and the missing-samples claim outlive or span
 * single processors, so the order of steps matters in the tests that touch them.
 */
#include "instruments/DrumBank.h"
#include "instruments/SampleBank.h"
#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"

#include <gtest/gtest.h>

namespace processortests
{
namespace
{
// JUCE's AudioProcessor constructor reads its wrapper type from a per-thread value, so that value
// must be set before make_unique and is put back to undefined afterwards, or a processor created
// later on this thread would inherit it. The PluginHostType value is separate and keeps the type
// of the latest call.
std::unique_ptr<TonvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Standalone)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

juce::MemoryBlock stateOf (TonvexProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

TEST (Processor, StartsWithTheDefaultChain)
{
    auto p = makeProcessor();
    ASSERT_EQ (p->progression.count, 4);
    // Degrees count from 0, so this is the chain I, III, VI, IV.
    const int degrees[] { 0, 2, 5, 3 };
    for (int i = 0; i < 4; ++i)
    {
        const auto& s = p->progression.slots[(size_t) i];
        EXPECT_EQ (s.degree, degrees[i]);
        EXPECT_EQ (s.type, i == 1 ? 3 : 0);
        EXPECT_DOUBLE_EQ (s.bars, 1.0);
        EXPECT_EQ (s.keyTo, -1);
        EXPECT_EQ (s.bassSemi, -1);
    }
    // 0 is a valid slot index, so -1 is what says that no slot is playing yet.
    EXPECT_EQ (p->playingSlot.load(), -1);
    EXPECT_EQ (p->chordRoot.load(), -1);
    EXPECT_EQ (p->getTailLengthSeconds(), 2.0);
    EXPECT_EQ (p->currentStyle().name, "Dance 1");
    EXPECT_EQ (p->heldNotes.size(), 0);
}

TEST (Processor, ReadsLanguageAndPluginScaleFromThePreferences)
{
    struct Case
    {
        juce::var language;
        juce::var scale;
        int expectedLanguage;
        float expectedScale;
    };
    // Languages 8 and -1 fall back to 1, while 0 is accepted as it stands. A scale of zero, below
    // zero or of text gives 0.8; only the first row's 1.1 is used as stored.
    const Case cases[] {
        { 5, 1.1, 5, 1.1f },
        { 8, 0.0, 1, 0.8f },
        { -1, -2.0, 1, 0.8f },
        { 0, "x", 0, 0.8f },
    };
    for (const auto& c : cases)
    {
        prefs::setAndSave ("language", c.language);
        prefs::setAndSave ("pluginScale", c.scale);
        // The values are checked straight after construction, so both must be saved before the
        // processor is made.
        auto p = makeProcessor();
        EXPECT_EQ (p->interfaceLanguage.load(), c.expectedLanguage) << c.language.toString();
        EXPECT_FLOAT_EQ (p->uiScale, c.expectedScale) << c.scale.toString();
    }
    // With the keys gone altogether, the language must be the same 1 that a bad value gives. The
    // save is needed because clear() alone leaves the old values in the file, and reads reload it.
    prefs::appPreferences().clear();
    prefs::appPreferences().save();
    EXPECT_EQ (makeProcessor()->interfaceLanguage.load(), 1);
}

TEST (Processor, ProcessorsShareOneBankOfEachKindWhileAnyLives)
{
    auto first = makeProcessor();
    auto second = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ (first->sampleBank, second->sampleBank);
    EXPECT_EQ (first->drumBank, second->drumBank);
    EXPECT_TRUE (first->sampleBank->isThreadRunning());

    // Weak pointers watch the banks without owning them; a shared_ptr kept here would itself stop
    // them from expiring. The checks after the second reset also need no other processor to be
    // alive in the process.
    const std::weak_ptr<synth::SampleBank> sampleBank = first->sampleBank;
    const std::weak_ptr<drums::Bank> drumBank = first->drumBank;
    first.reset();
    EXPECT_FALSE (sampleBank.expired()) << "the second processor still holds it";
    EXPECT_FALSE (drumBank.expired());
    second.reset();
    EXPECT_TRUE (sampleBank.expired());
    EXPECT_TRUE (drumBank.expired());

    auto third = makeProcessor();
    EXPECT_TRUE (third->sampleBank->isThreadRunning()) << "a new bank with a new thread";
}

TEST (Processor, FiftyProcessorsComeAndGoWithoutHangingOrLeaking)
{
    for (int i = 0; i < 50; ++i)
    {
        // Even rounds make the application and odd rounds an LV2 plug-in, 25 of each. Each
        // processor is destroyed at the end of its round, just after its first block, so start-up
        // and teardown follow each other closely.
        auto p = makeProcessor (i % 2 == 0 ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_LV2);
        p->setPlayConfigDetails (0, p->getTotalNumOutputChannels(), 48000.0, 256);
        p->prepareToPlay (48000.0, 256);
        // The channel count is asked of the processor because it depends on the deliverable, and
        // the buffer has to match what was set just above.
        juce::AudioBuffer<float> audio (p->getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        p->processBlock (audio, midi);
    }
    SUCCEED();
}

TEST (Processor, BusLayoutsFollowTheDeliverable)
{
    using Set = juce::AudioChannelSet;
    // An empty list means no bus at all, which differs from a bus that is present but disabled.
    auto layout = [] (std::initializer_list<Set> ins, std::initializer_list<Set> outs)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.addArray (ins);
        l.outputBuses.addArray (outs);
        return l;
    };

    // The application plays to mono or stereo and tolerates a stereo input; 5.1 is refused on
    // either side.
    auto app = makeProcessor();
    EXPECT_TRUE (app->isBusesLayoutSupported (layout ({}, { Set::stereo() })));
    EXPECT_TRUE (app->isBusesLayoutSupported (layout ({}, { Set::mono() })));
    EXPECT_TRUE (app->isBusesLayoutSupported (layout ({ Set::stereo() }, { Set::stereo() })));
    EXPECT_FALSE (app->isBusesLayoutSupported (layout ({ Set::create5point1() }, { Set::stereo() })));
    EXPECT_FALSE (app->isBusesLayoutSupported (layout ({}, { Set::create5point1() })));

    // The plug-in is accepted with no audio buses, and adding even one input or output makes the
    // layout unsupported.
    auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_TRUE (plugin->isBusesLayoutSupported (layout ({}, {})));
    EXPECT_FALSE (plugin->isBusesLayoutSupported (layout ({}, { Set::stereo() })));
    EXPECT_FALSE (plugin->isBusesLayoutSupported (layout ({ Set::mono() }, {})));
}

TEST (ProcessorState, ChainParametersAndUserStyleSurviveARoundTrip)
{
    auto p = makeProcessor();
    // The count, key and length differ from the default chain (4 slots, keyTo -1, 1.0 bars), so a
    // restore that did nothing would fail the checks below.
    p->progression.count = 2;
    p->progression.slots[1].chromatic = true;
    p->progression.slots[1].rootSemi = 10;
    p->progression.slots[1].quality = 7;
    p->progression.slots[1].keyTo = 5;
    p->progression.slots[1].keyMode = 2;
    p->progression.slots[1].bars = 0.5;
    // setValueNotifyingHost takes a normalised value from 0 to 1, so 0.5 is a position in the
    // tempo range and not a tempo. That is why the restored tempo is compared with that of the
    // first processor rather than with a number.
    p->parameters.getParameter ("tempo")->setValueNotifyingHost (0.5f);
    userstyle::Grid grid;
    grid.name = "Mine";
    p->userStyles.setUserStyle (&grid);
    const auto saved = stateOf (*p);

    auto q = makeProcessor();
    q->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_EQ (q->progression.count, 2);
    const auto& s = q->progression.slots[1];
    EXPECT_TRUE (s.chromatic);
    EXPECT_EQ (s.rootSemi, 10);
    EXPECT_EQ (s.quality, 7);
    EXPECT_EQ (s.keyTo, 5);
    EXPECT_EQ (s.keyMode, 2);
    EXPECT_DOUBLE_EQ (s.bars, 0.5);
    EXPECT_FLOAT_EQ (q->param.tempo->load(), p->param.tempo->load());
    ASSERT_NE (q->userStyles.activeUserStyle(), nullptr);
    // Addresses are compared: the current style must be the restored user style itself, not a
    // built-in style or an equal copy.
    EXPECT_EQ (&q->currentStyle(), q->userStyles.activeUserStyle());
    EXPECT_FALSE (q->parameters.state.hasProperty ("userStyle")) << "attributes are taken out of the tree";
    EXPECT_FALSE (q->parameters.state.hasProperty ("language"));
}

TEST (ProcessorState, StoredChainIsHeldToItsRanges)
{
    // The state is written by hand because the values are ones a processor should not hold.
    // copyXmlToBinary adds the header that JUCE expects in front of the XML.
    juce::XmlElement xml ("PARAMS");
    auto* list = xml.createNewChildElement ("PROGRESSION");
    for (int i = 0; i < 40; ++i)
    {
        auto* e = list->createNewChildElement ("SLOT");
        e->setAttribute ("degree", 99);
        e->setAttribute ("type", -7);
        e->setAttribute ("inversion", 12);
        e->setAttribute ("quality", 1000);
        e->setAttribute ("rootSemi", -1);
        e->setAttribute ("keyTo", 25);
        e->setAttribute ("keyMode", 42);
        if (i == 0)
            e->setAttribute ("beats", 2.0); // an older chain: length in beats
        else if (i == 1)
            e->setAttribute ("bars", "nan");
        else
            e->setAttribute ("bars", 1.0e9);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);

    auto p = makeProcessor();
    p->setStateInformation (block.getData(), (int) block.getSize());
    // Of the 40 stored slots the first 32 are kept.
    ASSERT_EQ (p->progression.count, 32);
    const auto& first = p->progression.slots[0];
    // Degree, type, inversion, quality and mode are clamped to the nearest end of their range: 99
    // becomes 6 and -7 becomes 0.
    EXPECT_EQ (first.degree, 6);
    EXPECT_EQ (first.type, 0);
    EXPECT_EQ (first.inversion, 4);
    EXPECT_EQ (first.quality, 26);
    // Pitch classes wrap by octave instead of being clamped: -1 becomes 11, and 25 becomes 25 - 24
    // = 1.
    EXPECT_EQ (first.rootSemi, 11);
    EXPECT_EQ (first.keyTo, 1);
    EXPECT_EQ (first.keyMode, 8);
    // Two beats at four to the bar make 0.5 bars. In the next two slots, a length that is not a
    // number becomes 1.0, and 1.0e9 is cut to the longest length, 8.0.
    EXPECT_DOUBLE_EQ (first.bars, 0.5);
    EXPECT_DOUBLE_EQ (p->progression.slots[1].bars, 1.0);
    EXPECT_DOUBLE_EQ (p->progression.slots[2].bars, 8.0);
}

TEST (ProcessorState, DamagedStateChangesNothing)
{
    auto p = makeProcessor();
    const auto before = stateOf (*p);
    const char junk[] = "not a state at all";
    p->setStateInformation (junk, (int) sizeof (junk));
    p->setStateInformation (nullptr, 0);
    // Half of a genuine state begins correctly and breaks off later, so it gets further into the
    // reading than the junk does.
    auto truncated = before;
    truncated.setSize (before.getSize() / 2);
    p->setStateInformation (truncated.getData(), (int) truncated.getSize());
    EXPECT_EQ (p->progression.count, 4);
    // Comparing the whole saved state also catches a partial restore that leaves the slot count at
    // 4.
    EXPECT_EQ (stateOf (*p), before);
}

TEST (Processor, LanguageSwitchIsRememberedForTheNextStart)
{
    auto p = makeProcessor();
    p->setInterfaceLanguage (6);
    EXPECT_EQ (p->interfaceLanguage.load(), 6);
    // The first processor is still alive here, so the language must have been stored by the switch
    // itself and not on destruction.
    EXPECT_EQ (makeProcessor()->interfaceLanguage.load(), 6);
    p->setInterfaceLanguage (42);
    EXPECT_EQ (p->interfaceLanguage.load(), 1);
}

TEST (Processor, MembersStartAtTheirInitialValues)
{
    auto p = makeProcessor();
    // 0 is a valid MIDI note, so an unused entry holds -1. The second check reads the last channel
    // and note, showing that the fill reaches the end of the table.
    EXPECT_EQ (p->playedMap[0][60], -1);
    EXPECT_EQ (p->playedMap[15][127], -1);
    EXPECT_EQ (p->playedCounts[3][64], 0);
    EXPECT_EQ (p->sentMidiChannels, (std::array<int, 4> { 1, 2, 3, 10 }));
    EXPECT_EQ (p->pendingVariant.load(), -1);
    EXPECT_EQ (p->melodyCopyVersion, -1);
    EXPECT_EQ (p->undoIndex, -1);
    EXPECT_DOUBLE_EQ (p->takeStart, -1.0);
    EXPECT_FALSE (p->takeThread.isThreadRunning()) << "started only by the recording command";
    EXPECT_EQ (p->virtualPort, nullptr);
    EXPECT_EQ (p->shownSlot.degree, 0);
    EXPECT_EQ (p->shownSlot.bassSemi, -1);
    EXPECT_EQ (p->auditionFifo.size(), 0);
}

TEST (Processor, AuditionQueueHoldsFifteenAndDropsTheRest)
{
    auto p = makeProcessor();
    for (int i = 0; i < 20; ++i)
    {
        TonvexProcessor::AuditionRequest r;
        // The first 15 requests are kept, and requests 15 to 19 carry degrees 1 to 5. Had the
        // queue dropped its oldest entries instead, request 5 would be in front with degree 5, so
        // popping 0 tells the two apart.
        r.degree = i % 7;
        p->pushAudition (r);
    }
    EXPECT_EQ (p->auditionFifo.size(), 15);
    TonvexProcessor::AuditionRequest first;
    ASSERT_TRUE (p->auditionFifo.pop (first));
    EXPECT_EQ (first.degree, 0) << "the oldest comes out first; the newest were dropped";
}

TEST (Processor, MissingSamplesAlertIsClaimedOncePerProcessAndNeverWithAPack)
{
    // The order matters: asking with a pack present must not use up the claim, so the next call
    // still gets it and the third does not. The claim belongs to the process, so an earlier
    // successful one would make the second line fail.
    EXPECT_FALSE (TonvexProcessor::claimMissingSamplesAlert (true));
    EXPECT_TRUE (TonvexProcessor::claimMissingSamplesAlert (false));
    EXPECT_FALSE (TonvexProcessor::claimMissingSamplesAlert (false));
}

TEST (Processor, NonsenseSampleRateFallsBackToTheDefault)
{
    auto p = makeProcessor();
    // Infinity would pass a plain test for being above zero, and NaN fails every ordered
    // comparison, so both are tried beside zero and a negative rate.
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        p->prepareToPlay (rate, 512);
        EXPECT_EQ (p->sampleRate, 44100.0) << rate;
    }
    // A valid rate after the bad ones shows that the fallback does not stick.
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (p->sampleRate, 96000.0);
}
} // namespace processortests
