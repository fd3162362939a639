#include "modules/Translator.h"
#include "dsp/MidiVoltage.h"
#include <algorithm>
#include <cmath>

namespace tulvex
{

namespace
{
constexpr uint8_t noteOffStatus = 0x80;
constexpr uint8_t noteOnStatus = 0x90;
constexpr uint8_t controllerStatus = 0xb0;
constexpr uint8_t clockStatus = 0xf8;
constexpr uint8_t startStatus = 0xfa;
constexpr uint8_t continueStatus = 0xfb;
constexpr uint8_t stopStatus = 0xfc;

constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;

} // namespace

Translator::Translator (IoBus* bus) : Module ("translator"), ioBus (bus)
{
    declarePorts (inputPorts, outputPorts);

    heldNotes.reserve (128);
}

void Translator::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // The first block after a prepare resets the notes in both directions.
    if (ioBus != nullptr)
        ioBus->resetNotesRequest.store (true);

    ccCountdown = 0;
    clockTickCount = 0;
}

void Translator::resetNotes() noexcept
{
    heldNotes.clear();
    gate = false;
    retrigger = false;
}

bool Translator::applyNoteResetRequest() noexcept
{
    if (ioBus == nullptr || ! ioBus->resetNotesRequest.load())
        return false;

    resetNotes();
    running = false;
    clockTickCount = 0;

    for (size_t j = 0; j < oscGateSeen.size(); ++j)
        oscGateSeen[j] = ioBus->oscGateCounts[j].load();

    return true;
}

//==============================================================================================
void Translator::handleMidiMessage (const juce::MidiMessage& message, int sampleOffset) noexcept
{
    handleMidiMessage (message.getRawData(), message.getRawDataSize(), sampleOffset);
}

void Translator::handleMidiMessage (const uint8_t* data, int numBytes, int sampleOffset) noexcept
{
    if (ioBus == nullptr || data == nullptr || numBytes < 1 || numBytes > 3)
        return;

    const auto status = data[0];

    if (status == clockStatus && ioBus->followClock.load())
    {
        if (clockTickCount < maxClockTicks)
            clockTickOffsets[(size_t) clockTickCount++] = sampleOffset;

        return;
    }

    // Transport is not filtered by channel.
    if (ioBus->followTransport.load())
    {
        if (status == startStatus || status == continueStatus)
        {
            running = true;
        }
        else if (status == stopStatus)
        {
            running = false;
            resetNotes();
        }
    }

    // System messages have channel 0: they pass only the "every channel" filter, and then do
    // nothing below.
    const auto kind = status & 0xf0;
    const auto isChannelMessage = kind >= 0x80 && kind < 0xf0;
    const auto channel = isChannelMessage ? (status & 0x0f) + 1 : 0;
    const auto filter = ioBus->inputChannel.load();

    if ((filter != 0 && filter != channel) || ! isChannelMessage)
        return;

    if (kind != noteOnStatus && kind != noteOffStatus && kind != controllerStatus)
        return; // pitch bend, aftertouch and program change change no voltage

    if (numBytes < 3)
        return;

    const int number = data[1] & 0x7f;
    const int value = data[2] & 0x7f;

    if (kind == noteOnStatus && value > 0)
    {
        heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), number), heldNotes.end());
        heldNotes.push_back (number); // at most 128 distinct notes: within the reserved capacity
        currentNote = number;
        velocityVolts = velocityToVolts (value);
        gate = true;
        retrigger = true;
    }
    else if (kind == noteOnStatus || kind == noteOffStatus)
    {
        // Last-note priority: fall back to the most recent held note, legato, velocity kept.
        heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), number), heldNotes.end());

        if (heldNotes.empty())
            gate = false;
        else
            currentNote = heldNotes.back();
    }
    else if (number == allNotesOff || number == allSoundOff)
    {
        resetNotes();
    }
    else if (number == ioBus->ccNumber.load())
    {
        ccVolts = (float) value * 10.0f / 127.0f;
    }
}

//==============================================================================================
void Translator::process (int numSamples)
{
    for (size_t i = 0; i < inputPatchedInPass.size(); ++i)
        inputPatchedInPass[i] = inputs[i].patched;

    const int32_t note = currentNote;
    const bool gateOn = gate;
    const bool reopen = retrigger;
    const float velocity = velocityVolts;
    retrigger = false;

    gateLed.store (gateOn ? 1.0f : 0.0f);

    const auto n = juce::jlimit (0, (int) outputs[(size_t) pitchOut].buffer.size(), numSamples);
    const auto half = n / 2;
    const auto gap = juce::jmin (n / 4, 32);

    // An OSC gate message that arrived since the last block shows as a pulse of half a block.
    std::array<bool, IoBus::numOscChannels> changed {};

    if (ioBus != nullptr)
    {
        for (size_t j = 0; j < changed.size(); ++j)
        {
            const auto count = ioBus->oscGateCounts[j].load();
            changed[j] = count != oscGateSeen[j];
            oscGateSeen[j] = count;
        }
    }

    float* pitch = outputBuffer (pitchOut);
    float* pulse = outputBuffer (pulseOut);
    float* vel = outputBuffer (velOut);
    float* cc = outputBuffer (ccOut);
    float* clock = outputBuffer (clockOut);
    float* run = outputBuffer (runOut);

    const auto pitchVolts = noteToVolts (note);
    const auto runVolts = running ? gateHighVolts : 0.0f;

    // An output no cable reads is left unwritten (a new cable starts it from silence): the
    // Translator always runs, so its unread jacks would otherwise cost every block.
    const auto read = [this] (int id) { return outputs[(size_t) id].patched; };
    const auto fill = [n] (float* out, float value) { std::fill_n (out, n, value); };
    if (read (pitchOut))
        fill (pitch, pitchVolts);
    if (read (pulseOut))
        for (int i = 0; i < n; ++i)
            pulse[i] = retriggeredGate (gateOn, reopen, i, gap, half) ? gateHighVolts : 0.0f;
    if (read (velOut))
        fill (vel, velocity);
    if (read (ccOut))
        fill (cc, ccVolts);
    if (read (clockOut))
        fill (clock, 0.0f);
    if (read (runOut))
        fill (run, runVolts);

    for (size_t j = 0; j < changed.size(); ++j)
    {
        if (! read (oscOut1 + (int) j))
            continue;
        float* osc = outputBuffer (oscOut1 + (int) j);

        // One reading per block, so the fill vectorises.
        const auto value = ioBus != nullptr ? ioBus->oscValues[j].load (std::memory_order_relaxed) : 0.0f;
        const auto pulseEnd = changed[j] ? half : 0;

        for (int i = 0; i < n; ++i)
            osc[i] = i < pulseEnd ? gateHighVolts : value;
    }

    // One 10 V sample per tick, at least two samples apart; a tick pushed past the block is lost.
    const auto dropped = placeClockPulses (clockTickOffsets.data(), clockTickCount, clock, n);
    if (dropped > 0 && ioBus != nullptr)
        ioBus->dropCount.fetch_add (dropped);

    clockTickCount = 0;
}

//==============================================================================================
void Translator::emit (juce::MidiBuffer& hostMidi, const uint8_t* bytes, int numBytes, int sample, bool queueForDevices,
                       int32_t tag)
{
    hostMidi.addEvent (bytes, numBytes, sample);

    if (queueForDevices && ! ioBus->midiOut.push (bytes, numBytes, tag, 0.0))
    {
        // The host still got it. The device side silences everything, drops the queue, and the
        // notes are reset on the next block.
        ioBus->dropCount.fetch_add (1);
        ioBus->silenceOutputRequest.store (true);
        ioBus->flushMidiOutRequest.store (true);
        ioBus->resetNotesRequest.store (true);
    }
}

bool Translator::quietInputs (int n) const noexcept
{
    if (outNote >= 0 || prevRunIn)
        return false;

    // An input no cable feeds holds 0 in a graph: nothing there can be high.
    const auto high = [this, n] (int id) { return inputPatchedInPass[(size_t) id] && anyGateHigh (inputBuffer (id), n); };
    for (const auto id : { gateIn, clockIn, runIn })
        if (high (id))
            return false;

    for (int j = 0; j < IoBus::numOscChannels; ++j)
        if (oscGatePrev[(size_t) j] || high (oscIn1 + j))
            return false;

    return true;
}

void Translator::generateMidiOutput (juce::MidiBuffer& hostMidi, int numSamples)
{
    if (ioBus == nullptr)
        return;

    const auto ch = juce::jlimit (1, 16, ioBus->outputChannel.load());
    const auto tag = ioBus->inputGeneration.load();
    const auto open = ioBus->connectionsOpen.load();

    const auto send = [&] (int sample, uint8_t status, int data1, int data2) {
        const uint8_t bytes[3] { status, (uint8_t) data1, (uint8_t) data2 };
        emit (hostMidi, bytes, 3, sample, open, tag);
    };

    const auto sendByte = [&] (int sample, uint8_t status) { emit (hostMidi, &status, 1, sample, open, tag); };

    if (ioBus->resetNotesRequest.exchange (false) || ch != outChannel)
    {
        if (outNote >= 0)
            send (0, (uint8_t) (noteOffStatus | (outChannel - 1)), outNote, 0);

        outNote = -1;
        outChannel = ch;
        ioBus->silenceOutputRequest.store (true);
    }

    // Every input is read through finiteOrZero: a non-finite sample is 0 V, nothing else is clamped.
    const auto n = juce::jlimit (0, (int) inputs[(size_t) pitchIn].buffer.size(), numSamples);
    const float* pitchSamples = inputBuffer (pitchIn);
    const float* gateSamples = inputBuffer (gateIn);
    const float* velocitySamples = inputBuffer (velocityIn);
    const float* ccSamples = inputBuffer (ccIn);
    const float* clockSamples = inputBuffer (clockIn);
    const float* runSamples = inputBuffer (runIn);

    const auto noteOn = (uint8_t) (noteOnStatus | (ch - 1));
    const auto noteOff = (uint8_t) (noteOffStatus | (ch - 1));
    const auto controller = (uint8_t) (controllerStatus | (ch - 1));
    const auto ccInterval = juce::jmax ((int) (sampleRate / 100.0), 1); // examined 100 times a second

    const auto checkController = [&] (int i) {
        const auto value = voltsToControllerValue (ccSamples[i]);
        const auto number = juce::jlimit (0, 127, ioBus->ccNumber.load());

        if (value != lastCcValue || number != lastCcNumber)
        {
            send (i, controller, number, value);
            lastCcValue = value;
            lastCcNumber = number;
        }
    };

    int perSampleEnd = n;

    if (n > 0 && quietInputs (n))
    {
        // No note, clock, run or OSC gate event can happen in this block: only the controller
        // is examined, at the same samples as the loop below would.
        int i = juce::jmax (ccCountdown - 1, 0);

        if (i >= n)
        {
            ccCountdown -= n;
        }
        else
        {
            int last = i;
            for (; i < n; i += ccInterval)
            {
                checkController (i);
                last = i;
            }
            ccCountdown = ccInterval - (n - 1 - last);
        }

        prevGateIn = prevClockIn = prevRunIn = false;
        perSampleEnd = 0;
    }

    for (int i = 0; i < perSampleEnd; ++i)
    {
        const auto gateHigh = isGateHigh (finiteOrZero (gateSamples[i]));
        const auto note = voltsToNote (pitchSamples[i]);

        if (! gateHigh && outNote >= 0)
        {
            send (i, noteOff, outNote, 0);
            outNote = -1;
        }

        // A gate held high while no note sounds (after a reset) waits for its next rising edge.
        if (gateHigh && (! prevGateIn || (outNote >= 0 && note != outNote)))
        {
            if (outNote >= 0)
                send (i, noteOff, outNote, 0);

            send (i, noteOn, note, voltsToVelocity (velocitySamples[i]));
            outNote = note;
        }

        prevGateIn = gateHigh;

        const auto clockHigh = isGateHigh (finiteOrZero (clockSamples[i]));
        if (clockHigh && ! prevClockIn)
            sendByte (i, clockStatus);

        const auto runHigh = isGateHigh (finiteOrZero (runSamples[i]));
        if (runHigh != prevRunIn)
            sendByte (i, runHigh ? startStatus : stopStatus);

        prevClockIn = clockHigh;
        prevRunIn = runHigh;

        // OSC gate changes go to the OSC sender only, as controller j on channel 1.
        for (int j = 0; j < IoBus::numOscChannels; ++j)
        {
            const auto high = isGateHigh (finiteOrZero (inputBuffer (oscIn1 + j)[i]));

            if (high != oscGatePrev[(size_t) j] && open)
            {
                const uint8_t bytes[3] { controllerStatus, (uint8_t) j, (uint8_t) (high ? 127 : 0) };
                if (! ioBus->oscOut.push (bytes, 3, tag, 0.0))
                    ioBus->dropCount.fetch_add (1);
            }

            oscGatePrev[(size_t) j] = high;
        }

        if (--ccCountdown <= 0)
        {
            ccCountdown = ccInterval;
            checkController (i);
        }
    }

    // The OSC sender reads the CV inputs' last values.
    if (n > 0)
        for (size_t j = 0; j < ioBus->cvOutValues.size(); ++j)
            ioBus->cvOutValues[j].store (readCv (inputBuffer (oscIn1 + (int) j)[n - 1]));
}

} // namespace tulvex
