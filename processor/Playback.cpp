#include "processor/PlaybackBlock.h"

#include "core/Players.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The audio callback: one block of the host is played in sections of at most `sectionSamples`,
// each section running every stage in a fixed order, so that a host block longer than it announced
// needs no larger buffers. All state the stages share lives in one Block.

namespace
{
// True when the flag held `from`, which is then replaced by `to`.
bool moveFlag (std::atomic<int>& flag, int from, int to) noexcept
{
    return flag.compare_exchange_strong (from, to);
}
} // namespace

double TonvexProcessor::Block::nearBarLine() const noexcept
{
    return std::max (0.125, lengthQuarters);
}

double TonvexProcessor::Block::nextBarLine() const noexcept
{
    const double barLen = metre.barLen;
    const double next = std::ceil (barOriginIndex + (windowStart - barOriginPpq) / barLen - 1e-9);
    return (next - barOriginIndex) * barLen + barOriginPpq;
}

int TonvexProcessor::Block::sampleAt (double t) const noexcept
{
    const double s = (t - position) / quartersPerSample + playback::sampleRounding;
    if (!(s > 0.0))
        return 0;
    if (s >= (double) (numSamples - 1))
        return numSamples - 1;
    return (int) s;
}

juce::int64 TonvexProcessor::Block::unclampedSampleAt (double t) const noexcept
{
    const double s = (t - position) / quartersPerSample + playback::sampleRounding;
    if (std::isnan (s))
        return 0;
    return (juce::int64) std::clamp (s, -4.0e18, 4.0e18);
}

void TonvexProcessor::pushLiveMidi (const juce::MidiMessage& message) noexcept
{
    LiveMidi record;
    const auto* data = message.getRawData();
    const int size = std::min (message.getRawDataSize(), 3);
    for (int i = 0; i < size; ++i)
        record.bytes[i] = data[i];
    liveMidiFifo.push (record);
}

//==============================================================================
void TonvexProcessor::reserveBlockBuffers (int maximumBlockSize)
{
    // Room for the densest section: a few thousand events, more for long sections. A MIDI buffer
    // keeps its storage when cleared, so the audio thread never grows these in normal play.
    const int section = std::clamp (maximumBlockSize, 1, defaultSectionSamples);
    const int bytes = 9 * (4096 + section);
    for (auto* buffer : { &generatedMidi, &playedMidi, &chordsMidi, &bassMidi, &melodyMidi, &drumsMidi,
                          &hostedMidi, &inputMidi })
        buffer->ensureSize ((size_t) bytes);
    // The host's buffer is exchanged with this one, so both end up with its size.
    hostMidiOut.ensureSize ((size_t) bytes * 4);
}

void TonvexProcessor::preparePlayback (int maximumBlockSize)
{
    sectionSamples = std::clamp (maximumBlockSize, 1, defaultSectionSamples);
    reserveBlockBuffers (maximumBlockSize);

    // A new start: nothing is remembered as sounding, nothing was playing.
    heldNotes.clear();
    hostReport.forget();
    wasPlaying = false;
    hostWasFollowed = false;
    patternState.reset();
    for (auto& row : playedMap)
        row.fill (-1);
    for (auto& row : playedCounts)
        row.fill (0);
}

TonvexProcessor::HostPosition TonvexProcessor::readHostPosition()
{
    HostPosition host;
    auto* head = getPlayHead();
    if (head == nullptr)
    {
        hostReport.forget();
        return host;
    }

    const auto position = head->getPosition();
    if (!position.hasValue())
    {
        // A block between two reports of a host that reports only changes.
        const double hostBarLength = playback::metreFor (0, hostTimeSigNumerator.load(), hostTimeSigDenominator.load()).barLen;
        return hostReport.carry (host, sampleClock, sampleRate, (double) param.tempo->load(), hostBarLength);
    }

    host.hasPosition = true;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
    {
        host.hasTempo = true;
        host.bpm = *bpm;
    }
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        host.hasPpq = true;
        host.ppq = playback::limitedPosition (*ppq);
    }
    if (const auto bar = position->getPpqPositionOfLastBarStart(); bar.hasValue() && std::isfinite (*bar))
    {
        host.hasLastBarStart = true;
        host.lastBarStart = playback::limitedPosition (*bar);
    }
    if (const auto bars = position->getBarCount(); bars.hasValue())
    {
        host.hasBarCount = true;
        host.barCount = playback::limitedPosition ((double) *bars);
    }
    if (const auto samples = position->getTimeInSamples(); samples.hasValue())
    {
        host.hasTimeInSamples = true;
        host.timeInSamples = (double) *samples;
    }
    if (const auto sig = position->getTimeSignature(); sig.hasValue())
    {
        hostTimeSigNumerator.store (sig->numerator);
        hostTimeSigDenominator.store (sig->denominator);
    }

    host.playing = position->getIsPlaying();
    host.recording = position->getIsRecording();

    // An LV2 host's report reaches us without its beat position: it is made here from the sample
    // time and the bar, so that such a host is followed like any other.
    const double fallbackBpm = (double) param.tempo->load();
    const double hostBarLength = playback::metreFor (0, hostTimeSigNumerator.load(), hostTimeSigDenominator.load()).barLen;
    host = playback::withSongPosition (host, sampleRate, fallbackBpm, hostBarLength);
    return hostReport.carry (host, sampleClock, sampleRate, fallbackBpm, 0.0);
}

void TonvexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The rendering counts the blocks it meters; a processor without audio counts them here.
    if (!deliverable::hasAudioOutput (kind))
        blockCounter.fetch_add (1, std::memory_order_relaxed);

    const HostPosition host = readHostPosition();
    captureSideChain (buffer, host);
    hostMidiOut.clear();

    const int total = buffer.getNumSamples();

    // Longer than announced: played in sections that fit the prepared buffers; a section also ends
    // where a held chain lets go (holdChainForBarLine). The channel pointers of a section live inside
    // the buffer object, so this allocates nothing. A block of no samples is played once.
    for (int offset = 0; offset == 0 || offset < total;)
    {
        const int length = std::min (sectionSamples, total - offset);
        if (offset == 0 && length == total)
        {
            offset += playSection (buffer, midi, host, 0, total, true);
            continue;
        }
        juce::AudioBuffer<float> section (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
        offset += playSection (section, midi, host, offset, length, offset + length >= total);
    }

    sendDeviceMidi();

    // The host receives exactly the routed events; its incoming ones were consumed above.
    midi.swapWith (hostMidiOut);
}

int TonvexProcessor::playSection (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& incoming,
                                  const HostPosition& host, int offset, int numSamples, bool lastSection)
{
    // 1. A clear output to render into.
    if (audio.getNumChannels() > 0 && !audio.hasBeenCleared())
        audio.clear();

    Block b;
    b.numSamples = std::max (numSamples, 1);

    // 2. The incoming events of this section, then the interface's live notes.
    inputMidi.clear();
    const bool first = offset == 0;
    for (const auto meta : incoming)
    {
        // Events outside the host's block (a faulty host) play in the first or the last section.
        const int at = meta.samplePosition;
        if ((at < offset && !first) || (at >= offset + numSamples && !lastSection))
            continue;
        inputMidi.addEvent (meta.data, meta.numBytes, std::clamp (at - offset, 0, b.numSamples - 1));
    }
    if (first)
    {
        LiveMidi live;
        while (liveMidiFifo.pop (live))
            if (live.bytes[0] >= 0x80 && live.bytes[0] != 0xf0 && live.bytes[0] != 0xf7)
                inputMidi.addEvent (live.bytes, 3, 0);
    }

    // 3. Parameters, read once.
    auto& p = param;
    const auto asInt = [] (const std::atomic<float>* v)
    { return (int) v->load (std::memory_order_relaxed); };
    const auto isOn = [] (const std::atomic<float>* v)
    { return v->load (std::memory_order_relaxed) > 0.5f; };
    b.key = std::clamp (asInt (p.key), 0, 11);
    b.mode = std::clamp (asInt (p.mode), 0, theory::numModes - 1);
    b.chordLo = asInt (p.chordLo);
    b.chordHi = std::max (asInt (p.chordHi), b.chordLo + 11);
    b.bassLo = asInt (p.bassLo);
    b.bassHi = std::max (asInt (p.bassHi), b.bassLo + 11);
    b.melLo = asInt (p.melLo);
    b.melHi = std::max (asInt (p.melHi), b.melLo + 11);
    b.velocity = asInt (p.velocity);
    b.bassVelocity = asInt (p.bassVelocity);
    b.snapMode = asInt (p.melody);
    b.timeSig = asInt (p.timeSig);
    b.voicing = asInt (p.voicing);
    b.bassStyle = asInt (p.bassStyle);
    b.drumStyle = asInt (p.drumStyle);
    b.voiceLead = isOn (p.voiceLead);
    b.sync = isOn (p.sync);
    b.dawBars = isOn (p.dawBars);
    b.chordsOn = isOn (p.chordsOn);
    b.whiteChords = isOn (p.whiteChords);
    b.autoMelody = isOn (p.autoMelody);
    b.underMelody = isOn (p.underMelody);
    b.drumsOn = isOn (p.drumsOn);
    b.swing = p.swing->load (std::memory_order_relaxed);
    b.humanize = p.humanize->load (std::memory_order_relaxed);
    b.humanizeVel = p.humanizeVel->load (std::memory_order_relaxed);
    b.drumComplexity = p.drumComplexity->load (std::memory_order_relaxed);
    b.style = &currentStyle();
    b.nowMs = millisecondClock();

    // 4. The chain.
    copyChain();

    generatedMidi.clear();
    playedMidi.clear();
    heldNotes.beginBlock (sampleClock);

    // 5, 7. Tempo, metre, transport and window; a later section continues where the first one ends.
    HostPosition sectionHost = host;
    if (offset > 0 && sectionHost.hasPpq)
    {
        const double bpm = playback::limitedTempo (host.hasTempo ? host.bpm : (double) p.tempo->load());
        sectionHost.ppq = playback::limitedPosition (host.ppq + offset * bpm / (sampleRate * 60.0));
    }
    placeBlock (b, sectionHost);
    holdChainForBarLine (b);
    if (b.numSamples < numSamples)
        inputMidi.clear (b.numSamples, numSamples - b.numSamples); // the next section plays them

    releaseStoppedParts (b); // 8
    copyMelody(); // 9
    findPlayingSlot (b); // 10, 11
    playAuditions (b); // 12
    handleIncomingMidi (b); // 13
    playChordsAndBass (b); // 14
    if (deliverable::playsDrums (kind))
        playDrums (b); // 15
    playMelody (b); // 16
    heldNotes.expire (generatedMidi, sampleClock, b.numSamples); // 17

    // 18. The chord on show.
    {
        theory::Progression one;
        one.count = 1;
        one.slots[0] = shownSlot;
        one.slots[0].keyTo = shownSlotKeyTo;
        one.slots[0].keyMode = shownSlotKeyMode;
        const auto chord = theory::slotChord (one, 0, b.key, b.mode);
        chordToneMask.store ((int) theory::chordMask (chord));
        chordRoot.store (chord.root);
    }

    // 19. Flags the interface shows, loop probes and the virtual source.
    portStage (b, offset);

    publishMasks(); // 20

    // 21. The take's notes, before the routing may empty the part buffers (MIDI only mode).
    takes::recordStage (*this, b.position, b.quartersPerSample, b.metre.barLen, b.playing, generatedMidi, playedMidi, b.numSamples);

    // 22. The next block's expectations.
    expectedPpq = b.ownPlays ? ownPosition : b.position + b.lengthQuarters;
    wasPlaying = b.playing;
    sampleClock += b.numSamples;

    // 23. The parts for the instruments and the host.
    splitParts();
    routeToHost (b, offset);

    // Where the block lies in musical time, for the step-volume envelopes of the rendering.
    renderClock.position = b.position;
    renderClock.quartersPerSample = b.quartersPerSample;
    renderClock.barLength = b.metre.barLen;
    renderClock.beatLength = b.metre.beatLen;
    renderClock.style = b.style;
    if (deliverable::hasAudioOutput (kind))
    {
        if (b.numSamples < numSamples)
        {
            // The section ended at a bar line: the rest of it is another section's.
            juce::AudioBuffer<float> played (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, b.numSamples);
            renderParts (played, false);
            takes::writeTakeAudio (*this, played, { &chordBus, &bassBus, &melodyBus, &drumBus }, played.getNumSamples());
        }
        else
        {
            renderParts (audio, lastSection);
            takes::writeTakeAudio (*this, audio, { &chordBus, &bassBus, &melodyBus, &drumBus }, audio.getNumSamples());
        }
    }
    return b.numSamples;
}

//==============================================================================
void TonvexProcessor::copyChain() noexcept
{
    // The interface holds the lock only to copy; when it does, last block's copy plays on.
    if (progressionLock.tryEnter())
    {
        auto& hold = chainHold;
        // The window reached the bar line of the last undo or redo: its chain takes over. One asked
        // for meanwhile (two steps around a bar line) waits for the next bar line.
        if (hold.due >= 0 && hold.due == hold.requested)
            hold.released = hold.requested;
        hold.due = -1;
        hold.seen = hold.requested;
        hold.active = hold.requested != hold.released;
        blockProgression = hold.active ? hold.chain : progression;
        if (hold.active)
            hold.shown = progression;
        progressionLock.exit();
    }
    blockProgression.count = std::clamp ((int) blockProgression.count, 0, theory::maxSlots);
}

void TonvexProcessor::releaseHeldChain() noexcept
{
    // Not now when the interface copies the chain: the next block tries again.
    if (!progressionLock.tryEnter())
        return;
    auto& hold = chainHold;
    hold.released = hold.requested;
    hold.seen = hold.requested;
    hold.due = -1;
    hold.active = false;
    blockProgression = progression;
    progressionLock.exit();
    blockProgression.count = std::clamp ((int) blockProgression.count, 0, theory::maxSlots);
}

void TonvexProcessor::holdChainForBarLine (Block& b)
{
    auto& hold = chainHold;
    if (!hold.active)
        return;
    // Nothing to keep in time with at a stop or a jump, nor when the last bar line came but the
    // chain could not be taken then.
    if (!b.playing || b.jump || hold.due >= 0)
    {
        releaseHeldChain();
        return;
    }
    // A section switch that waits for its bar line goes first; the chain lets go at a bar line after it.
    if (barBoundaryFlag.load() != 0 || pendingVariant.load() >= 0)
        return;

    // The next bar line, and the sample whose events it holds.
    const double line = b.nextBarLine();
    const double sample = std::floor ((line - b.position) / b.quartersPerSample + playback::sampleRounding);
    if (sample <= 0.0)
    {
        releaseHeldChain(); // the section starts on the line
        return;
    }
    if (sample >= (double) b.numSamples)
        return;

    // The section ends where the line's events fall, as a block of that length would; the next
    // section starts there with the restored chain.
    b.numSamples = (int) sample;
    b.lengthQuarters = b.quartersPerSample * b.numSamples;
    const double spanEnd = b.position + (b.numSamples - playback::sampleRounding) * b.quartersPerSample;
    b.windowEnd = std::max (b.windowStart, std::min (b.windowEnd, spanEnd));
    lastWindowEnd = b.windowEnd;
    if (b.ownPlays)
        ownPosition = b.position + b.lengthQuarters;
    hold.due = hold.seen;
}

void TonvexProcessor::placeBlock (Block& b, const HostPosition& host)
{
    setTempoAndMetre (b, host);
    chooseTransport (b, host);

    b.playing = b.followsHost || b.ownPlays;
    b.stopped = wasPlaying && !b.playing;
    if (!b.playing)
    {
        b.position = 0.0;
        b.windowStart = 0.0;
        b.windowEnd = b.lengthQuarters;
        moveFlag (barBoundaryFlag, 2, 0);
        transportPlaying.store (false);
        return;
    }

    const double blockEnd = placeWindow (b);
    holdForVariantBarLine (b);

    // The own transport moves on by the whole block unless the window stopped at a bar line.
    if (b.ownPlays)
        ownPosition = b.windowEnd < blockEnd ? b.windowEnd : b.position + b.lengthQuarters;
    lastWindowEnd = b.windowEnd;

    transportPlaying.store (true);
}

void TonvexProcessor::setTempoAndMetre (Block& b, const HostPosition& host)
{
    b.bpm = playback::limitedTempo (host.hasTempo ? host.bpm : (double) param.tempo->load());
    currentBpm.store (b.bpm);
    b.quartersPerSample = b.bpm / (sampleRate * 60.0);
    b.lengthQuarters = b.quartersPerSample * b.numSamples;
    b.metre = playback::metreFor (b.timeSig, hostTimeSigNumerator.load(), hostTimeSigDenominator.load());

    b.hostPlaying = host.hasPosition && host.playing;
    b.hostRecording = host.hasPosition && host.recording;
}

void TonvexProcessor::chooseTransport (Block& b, const HostPosition& host)
{
    const double barLen = b.metre.barLen;
    b.followsHost = b.sync && b.hostPlaying && host.hasPpq;

    if (b.followsHost)
    {
        b.position = host.ppq;
        ownPlaying.store (false);
        ownWasPlaying = false;

        if (host.hasLastBarStart && b.timeSig == 0)
        {
            b.barOriginPpq = host.lastBarStart;
            b.barOriginIndex = host.hasBarCount ? host.barCount : std::round (host.lastBarStart / barLen);
        }

        // The progression starts at the bar where host playback started (a start just before a bar
        // line counts from that line); the offset is taken at the start, with bars on or off.
        if (!hostWasFollowed)
            barOffset = std::floor (b.barOriginIndex + (b.position - b.barOriginPpq) / barLen + b.nearBarLine() / barLen);
        if (!b.dawBars)
            b.barOriginIndex -= barOffset;
        hostWasFollowed = true;
    }
    else if (ownPlaying.load() || (b.sync && b.hostPlaying && !host.hasPpq))
    {
        // A host that plays without telling where (a tempo and nothing else) is followed on the own
        // clock from its start, at its tempo.
        b.ownPlays = true;
        b.position = ownWasPlaying ? ownPosition : 0.0;
        ownWasPlaying = true;
        hostWasFollowed = false;
    }
    else
    {
        ownWasPlaying = false;
        hostWasFollowed = false;
    }
}

double TonvexProcessor::placeWindow (Block& b)
{
    b.jump = !wasPlaying || std::abs (b.position - expectedPpq) > 0.02;
    if (b.jump)
        moveFlag (barBoundaryFlag, 2, 0);

    // Consecutive blocks play consecutive spans: a step on the line between two blocks sounds once,
    // even when the host's position and the previous block's end differ in the last digit.
    // The span ends a millionth of a sample early, so that a time on the line between two blocks
    // belongs to the later one whatever the rounding of the positions.
    const double blockEnd = b.position + (b.numSamples - playback::sampleRounding) * b.quartersPerSample;
    b.windowStart = b.jump ? b.position : lastWindowEnd;
    b.windowEnd = std::max (b.windowStart, blockEnd);

    // A start or jump close to a bar line plays from the line.
    if (b.jump && b.followsHost)
    {
        const double barLen = b.metre.barLen;
        const double nearest = std::round (b.barOriginIndex + (b.position - b.barOriginPpq) / barLen);
        const double line = (nearest - b.barOriginIndex) * barLen + b.barOriginPpq;
        const double d = std::abs (b.position - line);
        if (d > 1e-9 && d <= b.nearBarLine())
        {
            b.windowStart = line;
            b.windowEnd = std::max (line, blockEnd);
        }
    }
    return blockEnd;
}

void TonvexProcessor::holdForVariantBarLine (Block& b)
{
    // A variant switch waits for the next bar line: nothing new starts until it has been applied,
    // then the events from the line on play.
    const int flag = barBoundaryFlag.load();
    if (flag == 1)
    {
        b.windowEnd = b.windowStart;
    }
    else if (flag == 2)
    {
        b.windowStart = std::min (b.windowStart, barBoundaryPpq);
        b.windowEnd = std::max (b.windowStart, b.windowEnd);
        barBoundaryFlag.store (0);
    }
    else if (pendingVariant.load() >= 0)
    {
        const double line = b.nextBarLine();
        // A line on the block's very end stops the clock too, so that the switch is applied before
        // the next block, which then starts on the line.
        if (line < b.windowEnd + 0.5 * b.quartersPerSample)
        {
            b.windowEnd = std::max (std::min (line, b.windowEnd), b.windowStart);
            barBoundaryPpq = b.windowEnd;
            barBoundaryFlag.store (1);
        }
    }
}

void TonvexProcessor::findPlayingSlot (Block& b)
{
    const auto& chain = blockProgression;
    const int count = chain.count;
    b.totalBars = theory::progressionBars (chain);
    const double barLen = b.metre.barLen;

    barOriginPpq.store (b.barOriginPpq);
    barOriginIndex.store (b.barOriginIndex);

    int playing = -1;
    if (count == 0 || !(b.totalBars > 0.0) || !b.playing)
    {
        playingSlot.store (-1);
        loopBarPosition.store (-1.0);
        heldChordSounding.store (false);
    }
    else
    {
        const double T = b.totalBars;
        const double p = (b.position + 1e-7 - b.barOriginPpq) / barLen + b.barOriginIndex;
        const double inside = p - std::floor (p / T) * T;
        playing = theory::slotAtBar (chain, inside);
        const double q = b.barOriginIndex + (b.position - b.barOriginPpq) / barLen;

        barPosition.store (q);
        b.slotPlays = true;
        if (chainHold.active)
            publishShownPosition (b, playing, p, q);
        else
        {
            playingSlot.store (playing);
            loopBarPosition.store (q - std::floor (q / T) * T);
            heldChordSounding.store (false);
        }

        if (!chain.slots[(size_t) playing].rest)
        {
            shownSlot = chain.slots[(size_t) playing];
            shownSlotKeyTo = -1;
            shownSlotKeyMode = 0;
            for (int j = playing; j >= 0; --j)
            {
                if (chain.slots[(size_t) j].keyTo >= 0)
                {
                    shownSlotKeyTo = chain.slots[(size_t) j].keyTo;
                    shownSlotKeyMode = chain.slots[(size_t) j].keyMode;
                    break;
                }
            }
        }
    }

    // 11. The key in force: at the playing slot, else the selected one, else the last.
    b.keyInForce = b.key;
    b.modeInForce = b.mode;
    b.keyToInForce = -1;
    b.keyModeInForce = 0;
    if (count > 0)
    {
        const int selected = selectedSlot;
        int reference = playing >= 0 ? playing : (selected >= 0 && selected < count ? selected : count - 1);
        reference = std::min (reference, count - 1);
        for (int j = reference; j >= 0; --j)
        {
            const auto& s = chain.slots[(size_t) j];
            if (s.keyTo >= 0)
            {
                b.keyInForce = theory::pitchClass (b.key + s.keyTo);
                b.modeInForce = std::clamp ((int) s.keyMode, 0, theory::numModes - 1);
                b.keyToInForce = s.keyTo;
                b.keyModeInForce = s.keyMode;
                break;
            }
        }
    }
}

void TonvexProcessor::publishShownPosition (const Block& b, int sounding, double p, double q) noexcept
{
    // The interface shows the restored chain while the held one plays on to the bar line: the views
    // place the playhead and the playing slot where that chain stands at this bar and beat, which is
    // where it takes over at the line, and leave the chord unmarked while another one sounds.
    const auto& shown = chainHold.shown;
    const double T = theory::progressionBars (shown);
    if (shown.count <= 0 || !(T > 0.0))
    {
        playingSlot.store (-1);
        loopBarPosition.store (-1.0);
        heldChordSounding.store (true);
        return;
    }
    const int slot = theory::slotAtBar (shown, p - std::floor (p / T) * T);
    playingSlot.store (slot);
    loopBarPosition.store (q - std::floor (q / T) * T);
    heldChordSounding.store (!playback::soundsAlike (blockProgression, sounding, shown, slot, b.key, b.mode, b.voiceLead));
}

void TonvexProcessor::releaseStoppedParts (const Block& b)
{
    if (b.jump || b.stopped || (b.playing && !b.chordsOn))
    {
        heldNotes.releaseTag (generatedMidi, playback::notetag::patterns, 0);
        patternState.reset();
        restartPosition.store (b.windowStart);
    }

    if (b.stopped || b.jump || (autoMelodyWas && !b.autoMelody))
        heldNotes.releaseTag (generatedMidi, playback::notetag::melody, 0);
    autoMelodyWas = b.autoMelody;

    if (b.stopped || b.jump || !b.drumsOn)
        heldNotes.releaseTag (generatedMidi, playback::notetag::drums, 0);
}

void TonvexProcessor::publishMasks()
{
    std::array<juce::uint64, 2> chords {}, bass {}, melody {};
    const auto set = [] (std::array<juce::uint64, 2>& mask, int note)
    {
        if (note >= 0 && note < 128)
            mask[(size_t) (note >> 6)] |= (juce::uint64) 1 << (note & 63);
    };

    for (int i = 0; i < heldNotes.size(); ++i)
    {
        const auto& held = heldNotes[i];
        if (held.channel == 2)
            set (bass, held.note);
        else if (held.channel == 3)
            set (melody, held.note);
        else if (held.channel != 10)
            set (chords, held.note);
    }

    for (const auto& row : playedCounts)
        for (int note = 0; note < 128; ++note)
            if (row[(size_t) note] > 0)
                set (melody, note);

    for (size_t w = 0; w < 2; ++w)
    {
        heldChordNotes[w].store (chords[w]);
        heldBassNotes[w].store (bass[w]);
        heldMelodyNotes[w].store (melody[w]);
    }
}
