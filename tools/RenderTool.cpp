// vantorix-render: renders the processor offline, without a host or a display, to a 24-bit WAV
// and prints the level of each channel and how fast the render ran.

#include "ai/AiConnection.h"
#include "ai/Audition.h"
#include "ai/PatchCandidate.h"
#include "ai/ReplyExtraction.h"
#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"
#include "library/AtomicWrite.h"
#include "library/FactoryPatch.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <vector>

namespace
{

// Exit codes of run and main: 0 after a full render or after --help, 1 when the AI reply, the save
// or the render fails, 2 for bad arguments or a patch file that cannot be loaded.
constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitBadArguments = 2;

struct RenderOptions
{
    double seconds = 4.0;
    double sampleRate = 48000.0;
    // Also the largest block ever handed to processBlock; only the last block of a render can be
    // shorter.
    int blockSize = 512;
    juce::File outputFile;
    juce::File patchFile;   // a saved patch (state XML, root "PARAMS"); none = the default rack
    // Checked against the factory list's size in readProgram, so printReport may index the list
    // directly.
    int program = -1;       // a factory program 0..143; -1 = none
    juce::File aiReplyFile; // a saved AI reply applied over the patch before rendering
    bool playPhrase = true;
    bool showHelp = false;
    std::optional<int> randomSeed;  // --random: a new patch from nothing
    std::optional<int> repatchSeed; // --repatch: the loaded or default rack rewired
    std::optional<int> reknobSeed;  // --reknob: new knob settings for the patch, cables kept
    juce::File saveFile;            // --save: the patch rendered, written as a patch file
};

// The ranges given here are the ones the readers below enforce; change both together.
const char* const usage =
    "Usage: vantorix-render [options]\n"
    "Renders Vantorix offline to a 24-bit WAV file and prints the level of each channel.\n"
    "\n"
    "  --seconds S   length of the render in seconds (default 4; more than 0, at most 3600)\n"
    "  --rate R      sample rate in Hz, a whole number (default 48000; 8000 to 384000)\n"
    "  --block B     samples per processed block (default 512; 1 to 16384)\n"
    "  --out FILE    the WAV file to write (default vantorix-render.wav)\n"
    "  --patch FILE  render this patch file (state XML, root PARAMS) instead of the default rack\n"
    "  --program N   render factory program N (0 to 143) instead of the default rack\n"
    "  --ai-reply FILE  apply a saved AI reply (as pasted from an AI app) over the patch, print\n"
    "                the check result or the audition figures, then render the candidate\n"
    "  --random SEED build a new patch from nothing with this seed (a whole number)\n"
    "  --repatch SEED rewire the loaded or default rack with this seed (after --random when both)\n"
    "  --reknob SEED give the patch new knob settings with this seed, keeping its modules and\n"
    "                cables (after --random and --repatch)\n"
    "  --save FILE   write the patch that is rendered to FILE (state XML, root PARAMS)\n"
    "  --phrase      play the built-in MIDI phrase (default)\n"
    "  --no-phrase   render without any MIDI\n"
    "  --help        show this text\n";

//==============================================================================================
// Argument parsing. Every reader returns an error text, empty when the value was taken.

std::optional<double> parseNumber (const juce::String& text)
{
    // Converted to std::string for strtod. A leading space is refused because strtod would skip it
    // silently.
    const auto utf8 = text.toStdString();
    if (utf8.empty() || std::isspace ((unsigned char) utf8.front()))
        return std::nullopt;

    char* end = nullptr;
    // strtod takes forms such as "4", "0.5" or "1e3" (1000). The end test refuses trailing text
    // such as "4s", and isfinite drops the "inf" and "nan" that strtod also accepts.
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::String readSeconds (const juce::String& text, RenderOptions& options)
{
    const auto value = parseNumber (text);
    // Zero is refused but any positive fraction passes; render still makes at least one sample.
    if (! value || *value <= 0.0 || *value > 3600.0)
        return "--seconds needs a number of seconds above 0 and at most 3600, not \"" + text + "\"";

    options.seconds = *value;
    return {};
}

juce::String readRate (const juce::String& text, RenderOptions& options)
{
    const auto value = parseNumber (text);
    // The floor test keeps whole numbers only: "44100" and "4.41e4" pass, "44100.5" is refused.
    if (! value || *value != std::floor (*value) || *value < 8000.0 || *value > 384000.0)
        return "--rate needs a whole number of Hz from 8000 to 384000, not \"" + text + "\"";

    options.sampleRate = *value;
    return {};
}

juce::String readBlock (const juce::String& text, RenderOptions& options)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < 1.0 || *value > 16384.0)
        return "--block needs a whole number of samples from 1 to 16384, not \"" + text + "\"";

    // The range and floor tests have already passed, so the cast to int drops nothing.
    options.blockSize = (int) *value;
    return {};
}

juce::String readPatch (const juce::String& text, RenderOptions& options)
{
    // A value starting with "--" is refused, so a forgotten name in "--patch --out x.wav" is
    // reported instead of "--out" being taken as the file name.
    if (text.trim().isEmpty() || text.startsWith ("--"))
        return "--patch needs a file name, not \"" + text + "\"";

    // A relative name is resolved against the working directory at parse time.
    options.patchFile = juce::File::getCurrentWorkingDirectory().getChildFile (text);
    return {};
}

juce::String readProgram (const juce::String& text, RenderOptions& options)
{
    // The last valid index, derived from the factory count so the error text follows the list.
    const auto last = tulvex::numFactoryPatches - 1;
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < 0.0 || *value > (double) last)
        return "--program needs a whole number from 0 to " + juce::String (last) + ", not \"" + text + "\"";

    options.program = (int) *value;
    return {};
}

juce::String readAiReply (const juce::String& text, RenderOptions& options)
{
    if (text.trim().isEmpty() || text.startsWith ("--"))
        return "--ai-reply needs a file name, not \"" + text + "\"";

    options.aiReplyFile = juce::File::getCurrentWorkingDirectory().getChildFile (text);
    return {};
}

juce::String readOutput (const juce::String& text, RenderOptions& options)
{
    if (text.trim().isEmpty() || text.startsWith ("--"))
        return "--out needs a file name, not \"" + text + "\"";

    options.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (text);
    return {};
}

std::optional<int> parseSeed (const juce::String& text)
{
    const auto value = parseNumber (text);
    // Whole numbers within int's range only: "-7" passes, "2.5" and "3000000000" are refused.
    if (! value || *value != std::floor (*value) || *value < (double) std::numeric_limits<int>::min()
        || *value > (double) std::numeric_limits<int>::max())
        return std::nullopt;
    return (int) *value;
}

juce::String readRandom (const juce::String& text, RenderOptions& options)
{
    // The optional is set even when parsing fails, but the error stops run before any seed is
    // used.
    options.randomSeed = parseSeed (text);
    return options.randomSeed ? juce::String() : "--random needs a whole-number seed, not \"" + text + "\"";
}

juce::String readRepatch (const juce::String& text, RenderOptions& options)
{
    options.repatchSeed = parseSeed (text);
    return options.repatchSeed ? juce::String() : "--repatch needs a whole-number seed, not \"" + text + "\"";
}

juce::String readReknob (const juce::String& text, RenderOptions& options)
{
    options.reknobSeed = parseSeed (text);
    return options.reknobSeed ? juce::String() : "--reknob needs a whole-number seed, not \"" + text + "\"";
}

juce::String readSave (const juce::String& text, RenderOptions& options)
{
    if (text.trim().isEmpty() || text.startsWith ("--"))
        return "--save needs a file name, not \"" + text + "\"";

    options.saveFile = juce::File::getCurrentWorkingDirectory().getChildFile (text);
    return {};
}

// Fills `options` from the command line; returns an error text, empty when every argument was valid.
juce::String parseArguments (const juce::StringArray& arguments, RenderOptions& options)
{
    using Reader = juce::String (*) (const juce::String&, RenderOptions&);
    struct ValueOption
    {
        const char* name;
        Reader read;
    };
    // Names are matched exactly, so "--seconds=4" is an unknown argument; each reader overwrites
    // its field, so a repeated option keeps its last value.
    static const ValueOption valueOptions[] {
        { "--seconds", readSeconds },  { "--rate", readRate },     { "--block", readBlock },
        { "--out", readOutput },       { "--patch", readPatch },   { "--program", readProgram },
        { "--ai-reply", readAiReply }, { "--random", readRandom }, { "--repatch", readRepatch },
        { "--reknob", readReknob },    { "--save", readSave },
    };

    // Set before the loop so a later --out replaces the default.
    options.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile ("vantorix-render.wav");

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Parsing goes on after --help, so a bad argument anywhere still prints its error instead
        // of the help text.
        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
            continue;
        }
        if (argument == "--phrase" || argument == "--no-phrase")
        {
            options.playPhrase = argument == "--phrase";
            continue;
        }

        const auto* option = std::find_if (std::begin (valueOptions), std::end (valueOptions),
                                           [&] (const ValueOption& o) { return argument == o.name; });
        if (option == std::end (valueOptions))
            return "unknown argument \"" + argument + "\"";

        // A value option as the last argument has nothing to read.
        if (i + 1 >= arguments.size())
            return juce::String (option->name) + " needs a value";

        // The pre-increment consumes the value, so the loop resumes after it.
        if (auto error = option->read (arguments[++i], options); error.isNotEmpty())
            return error;
    }

    // An empty juce::File stands for "not given" in every file option.
    if (options.program >= 0 && options.patchFile != juce::File())
        return "--patch and --program each choose the patch; give only one of them";

    return {};
}

//==============================================================================================
// The built-in phrase: a rising arpeggio, then a held chord, on MIDI channel 1.

struct PhraseNote
{
    double start;  // seconds
    double length; // seconds
    int note;
    int velocity;
};

// Start and length in seconds; the held chord starts at 2.50 s and ends at 3.50 s, inside the
// default 4 s render. Events after the render's end are never delivered.
constexpr PhraseNote phraseNotes[] {
    { 0.00, 0.40, 60, 100 }, { 0.50, 0.40, 64, 90 }, { 1.00, 0.40, 67, 110 }, { 1.50, 0.90, 72, 80 },
    { 2.50, 1.00, 48, 120 }, { 2.50, 1.00, 55, 70 }, { 2.50, 1.00, 64, 70 },
};

struct TimedMessage
{
    int64_t sample; // from the start of the render
    juce::MidiMessage message;
};

std::vector<TimedMessage> buildPhrase (double sampleRate)
{
    // Rounded to the nearest sample: at 48000 Hz, 0.50 s becomes sample 24000.
    const auto toSample = [sampleRate] (double seconds) { return (int64_t) std::llround (seconds * sampleRate); };

    std::vector<TimedMessage> events;
    for (const auto& note : phraseNotes)
    {
        events.push_back (
            { toSample (note.start), juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity) });
        // The off lands at start plus length; the first note's off is at 0.40 s, sample 19200 at
        // 48000 Hz.
        events.push_back ({ toSample (note.start + note.length), juce::MidiMessage::noteOff (1, note.note) });
    }

    // Offs before ons at the same sample, so a repeated note is not cut by its own release.
    std::stable_sort (events.begin(), events.end(), [] (const TimedMessage& a, const TimedMessage& b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        // A strict order: an off sorts before an on at the same sample, and stable_sort keeps push
        // order for any other tie.
        return a.message.isNoteOff() && ! b.message.isNoteOff();
    });
    return events;
}

//==============================================================================================
// Levels over the whole render, accumulated block by block.

struct ChannelLevels
{
    // Largest absolute finite sample seen.
    float peak = 0.0f;
    // Kept in double so thousands of blocks of squared floats do not lose precision.
    double sumOfSquares = 0.0;
    // Count of NaN or infinite samples, kept out of peak and sum so one bad value cannot spoil the
    // figures.
    int64_t nonFinite = 0;
};

// levels must hold an entry per channel of block; render sizes it from the processor's output
// count.
void measure (const juce::AudioBuffer<float>& block, std::vector<ChannelLevels>& levels)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto& level = levels[(size_t) ch];
        const auto* samples = block.getReadPointer (ch);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto sample = samples[i];
            if (! std::isfinite (sample))
            {
                ++level.nonFinite;
                continue;
            }
            level.peak = std::max (level.peak, std::abs (sample));
            level.sumOfSquares += (double) sample * sample;
        }
    }
}

juce::String decibels (double gain)
{
    // Zero gives "-inf" instead of calling log10 on zero.
    if (gain <= 0.0)
        return "-inf";

    // Two decimals: a gain of 0.5 prints as "-6.02".
    return juce::String (20.0 * std::log10 (gain), 2);
}

//==============================================================================================
// The render itself: processor blocks streamed into a WAV writer.

struct RenderResult
{
    std::vector<ChannelLevels> levels;
    // Samples per channel actually written, the divisor for RMS.
    int64_t numSamples = 0;
    double processSeconds = 0.0; // wall time spent in processBlock only
};

// Loads the patch file into the processor; returns an error text, empty on success or when no
// patch was asked for.
juce::String loadPatch (TulvexProcessor& processor, const juce::File& file)
{
    // No patch asked for leaves the processor's default rack in place.
    if (file == juce::File())
        return {};

    // Tested before existsAsFile, which is also false for a folder, so a folder gets its own
    // message.
    if (file.isDirectory())
        return "cannot read the patch " + file.getFullPathName() + ": it is a folder";
    if (! file.existsAsFile())
        return "cannot read the patch " + file.getFullPathName() + ": no such file";

    const auto xml = tulvex::readXmlFile (file);
    if (xml == nullptr)
        return "cannot read the patch " + file.getFullPathName() + ": it is not a readable XML patch";

    // The error text reports a refusal from restoreStateXml as a wrong root element.
    if (! processor.restoreStateXml (*xml))
        return "refused the patch " + file.getFullPathName() + ": its root element is <" + xml->getTagName()
               + ">, not <PARAMS>";

    return {};
}

// Applies a saved AI reply to the processor as the assistant's paste path does: a reply starting a
// new rack (basePreset -2) is a new patch, any other an edit of the loaded one. Prints the check
// and the 24 s audition; returns an error text, empty when the candidate may be rendered.
juce::String applyAiReply (TulvexProcessor& processor, const juce::File& file)
{
    if (file == juce::File())
        return {};
    if (! file.existsAsFile())
        return "cannot read the AI reply " + file.getFullPathName() + ": no such file";

    // An empty optional means the file was too large or not UTF-8, as the message says.
    const auto text = tulvex::readTextFile (file);
    if (! text)
        return "cannot read the AI reply " + file.getFullPathName() + ": it is larger than "
               + juce::String (tulvex::largestInputFileSize / (1024 * 1024)) + " MB or not UTF-8 text";

    const auto reply = tulvex::ai::extractPatchFromReply (*text, false, tulvex::otherAppKind);
    if (reply.error.isNotEmpty())
        return "AI reply refused: " + reply.error;

    // Only basePreset -2 makes the candidate a new patch; any other value, or none, makes it an
    // edit of the loaded rack.
    const auto fresh = (int) reply.patch["basePreset"] == -2;
    // The state before the candidate is taken here and handed to applyPatchCandidate alongside the
    // reply.
    const auto before = processor.createStateXml();
    if (const auto error = tulvex::ai::applyPatchCandidate (processor, *before, reply.patch, fresh, false);
        error.isNotEmpty())
        return "Candidate needs another try: " + error;

    const auto midiRequired = (bool) reply.patch["midiRequired"];
    // A callable that always returns false, handed to both audition calls.
    const auto never = [] { return false; };
    auto audition = tulvex::ai::auditionCandidate (processor, midiRequired, never);
    // The short-circuit means applyLevelLift runs only for a new patch; an edit keeps its levels.
    const auto lifted = fresh && tulvex::ai::applyLevelLift (processor, audition, midiRequired, never);

    std::cout << "AI reply \"" << reply.patch["name"].toString() << "\" applied as "
              << (fresh ? "a new patch" : "an edit") << "\naudition: peak " << juce::String (audition.peak, 6)
              << ", RMS " << juce::String (audition.rms, 6) << (lifted ? ", master level raised" : "") << ": "
              << (audition.error.isEmpty() ? juce::String ("passed") : audition.error) << "\n";
    // A failed audition is printed but does not stop the render: only a refused reply or candidate
    // returns an error.
    return {};
}

void prepareProcessor (TulvexProcessor& processor, const RenderOptions& options)
{
    // Called in run only after every patch change and the save, just before the render, with the
    // rate and block size render will use.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);
}

// Renders into `writer`; returns an error text, empty on success.
juce::String render (TulvexProcessor& processor, const RenderOptions& options, const std::vector<TimedMessage>& events,
                     juce::AudioFormatWriter& writer, RenderResult& result)
{
    const auto numChannels = processor.getTotalNumOutputChannels();
    // At least one sample: 4 s at 48000 Hz gives 192000 samples, 375 blocks of 512.
    const auto totalSamples = std::max<int64_t> (1, std::llround (options.seconds * options.sampleRate));

    // One buffer of full block size, allocated once and reused for every block.
    juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    // Room for MIDI events reserved before the loop.
    midi.ensureSize (4096);
    result.levels.assign ((size_t) numChannels, {});

    size_t nextEvent = 0;
    for (int64_t position = 0; position < totalSamples; position += options.blockSize)
    {
        // Only the last block can be shorter: 1 s at 48000 Hz with blocks of 512 ends on a block
        // of 384 after 93 full ones.
        const auto blockLength = (int) std::min<int64_t> (options.blockSize, totalSamples - position);
        // A view over buffer's channel memory sized to this block's length, so no allocation
        // happens per block.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, blockLength);
        // Cleared each time so the processor starts from silence, not the previous block's output.
        block.clear();

        midi.clear();
        // Events are sorted by sample, so one forward cursor hands each event over once, with its
        // offset inside the current block.
        for (; nextEvent < events.size() && events[nextEvent].sample < position + blockLength; ++nextEvent)
            midi.addEvent (events[nextEvent].message, (int) (events[nextEvent].sample - position));

        // Only processBlock is timed, as processSeconds documents; measuring and writing are left
        // out.
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        result.processSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        // Levels are taken from the same samples that are written to the file.
        measure (block, result.levels);
        if (! writer.writeFromAudioSampleBuffer (block, 0, blockLength))
            return "writing the audio failed (is the disk full?)";

        result.numSamples += blockLength;
    }

    return {};
}

// Renders through a hidden file next to the target that replaces it only once complete and checked,
// so the target is either the old file or the whole new one. Returns an error text, empty on success.
juce::String renderToFile (TulvexProcessor& processor, const RenderOptions& options, RenderResult& result)
{
    const auto& target = options.outputFile;
    // Refused up front, before any temporary file is made.
    if (target.isDirectory())
        return "cannot write " + target.getFullPathName() + ": it is a folder";
    if (! target.getParentDirectory().isDirectory())
        return "cannot write " + target.getFullPathName() + ": the folder does not exist";

    // The lambda writes the whole WAV to the temporary stream; a failed result from it keeps the
    // old target.
    const auto written = tulvex::writeStreamThroughTemporary (
        target,
        [&] (std::unique_ptr<juce::OutputStream> stream) {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
                stream.get(), options.sampleRate, (unsigned int) processor.getTotalNumOutputChannels(), 24, {}, 0));
            if (writer == nullptr)
                return juce::Result::fail ("cannot create a 24-bit WAV writer");
            // Released only once the writer exists, so when createWriterFor fails the lambda's
            // unique_ptr still deletes the stream.
            stream.release(); // the writer owns it now

            // The phrase is built at the render's own sample rate so event samples match the
            // blocks.
            const auto events = options.playPhrase ? buildPhrase (options.sampleRate) : std::vector<TimedMessage> {};
            const auto error = render (processor, options, events, *writer, result);
            // Reset before returning so the file is complete when the lambda's result is acted on.
            writer.reset(); // completes the header and closes the file
            return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
        },
        juce::TemporaryFile::useHiddenFile);

    if (written.failed())
        return "cannot write " + target.getFullPathName() + ": " + written.getErrorMessage();
    return {};
}

// How fast the render ran, as musicians read it: "rendered 8.0 s in 0.31 s, 26x real time"
// (audio seconds per second of processing; above 1 is faster than real time).
juce::String speedReport (double audioSeconds, double processSeconds)
{
    const auto fixed = [] (double x, int decimals) {
        // Zero decimals goes through llround so whole figures print without a decimal point.
        return decimals == 0 ? juce::String (std::llround (x)) : juce::String (x, decimals);
    };

    juce::String text = "rendered " + fixed (audioSeconds, 1) + " s in " + fixed (processSeconds, 2) + " s, ";
    // Guards the division below when the timer measured no time.
    if (processSeconds <= 0.0)
        return text + "too fast to time";

    const auto times = audioSeconds / processSeconds;
    // Decimals shrink as the figure grows: 8.0 s in 0.31 s is 25.8, printed "26x"; 2.5 prints
    // "2.5x"; 0.25 prints "0.25x".
    return text + fixed (times, times >= 10.0 ? 0 : (times >= 1.0 ? 1 : 2)) + "x real time";
}

void printReport (const RenderOptions& options, const RenderResult& result)
{
    // Taken from the samples written, not the requested length, so it reflects the rounding in
    // render.
    const auto audioSeconds = (double) result.numSamples / options.sampleRate;

    if (options.patchFile != juce::File())
        std::cout << "patch " << options.patchFile.getFullPathName() << "\n";
    // The index was range-checked by readProgram, so the lookup below stays within the factory
    // list.
    if (options.program >= 0)
        std::cout << "program " << options.program << ": "
                  << tulvex::factoryPatches()[(size_t) options.program].category << " / "
                  << tulvex::factoryPatches()[(size_t) options.program].name << "\n";

    std::cout << "rendered " << juce::String (audioSeconds, 3) << " s at " << (int) options.sampleRate << " Hz, block "
              << options.blockSize << ", " << (options.playPhrase ? "phrase" : "no MIDI") << "\n";

    for (size_t ch = 0; ch < result.levels.size(); ++ch)
    {
        const auto& level = result.levels[ch];
        // Mean of squares over every sample of the channel, then the square root; zero samples
        // gives 0, which decibels prints as "-inf".
        const auto rms = result.numSamples > 0 ? std::sqrt (level.sumOfSquares / (double) result.numSamples) : 0.0;

        std::cout << "channel " << ch + 1 << ": peak " << decibels (level.peak) << " dBFS ("
                  << juce::String (level.peak, 6) << "), RMS " << decibels (rms) << " dBFS (" << juce::String (rms, 6)
                  << ")";
        // Listed only when some occurred, since they are missing from peak and RMS.
        if (level.nonFinite > 0)
            std::cout << ", " << level.nonFinite << " non-finite samples (left out)";
        std::cout << "\n";
    }

    std::cout << speedReport (audioSeconds, result.processSeconds) << "\n"
              << "wrote " << options.outputFile.getFullPathName() << " (24-bit WAV, " << result.levels.size()
              << " channels, " << result.numSamples << " samples)\n";
}

// Runs --random, --repatch and --reknob in that order.
void generate (TulvexProcessor& processor, const RenderOptions& options)
{
    // --random passes false to repatch and --repatch passes true; the fixed order lets a rewire or
    // new knobs work on the patch --random built.
    if (options.randomSeed)
        std::cout << "random " << *options.randomSeed << ": " << processor.repatch (*options.randomSeed, false) << "\n";
    if (options.repatchSeed)
        std::cout << "repatch " << *options.repatchSeed << ": " << processor.repatch (*options.repatchSeed, true)
                  << "\n";
    if (options.reknobSeed)
        std::cout << "reknob " << *options.reknobSeed << ": " << processor.reknob (*options.reknobSeed) << "\n";
    // The patch idea is printed once, after all generators, and only if any ran.
    if (options.randomSeed || options.repatchSeed || options.reknobSeed)
        std::cout << "idea " << processor.parameters.state["patchIdea"].toString() << "\n";
}

// Writes --save: the patch as it is about to be rendered. Returns an error text, empty on success.
juce::String savePatch (TulvexProcessor& processor, const RenderOptions& options)
{
    // No --save given is not an error.
    if (options.saveFile == juce::File())
        return {};
    if (options.saveFile.isDirectory())
        return "cannot save " + options.saveFile.getFullPathName() + ": it is a folder";

    const auto xml = processor.createStateXml();
    // A null state or a failed write gives the same message.
    if (xml == nullptr || ! tulvex::writeXmlFile (options.saveFile, *xml))
        return "cannot save the patch to " + options.saveFile.getFullPathName();

    std::cout << "saved " << options.saveFile.getFullPathName() << "\n";
    return {};
}

int run (const juce::StringArray& arguments)
{
    RenderOptions options;
    // Parse errors are reported before --help is honoured, so help shows only for a valid command
    // line.
    if (const auto error = parseArguments (arguments, options); error.isNotEmpty())
    {
        std::cerr << "vantorix-render: " << error << "\n(see vantorix-render --help)\n";
        return exitBadArguments;
    }

    if (options.showHelp)
    {
        std::cout << usage;
        return exitOk;
    }

    TulvexProcessor processor;
    // A patch that cannot be loaded counts as a bad argument (exit 2), unlike later failures (exit
    // 1).
    if (const auto error = loadPatch (processor, options.patchFile); error.isNotEmpty())
    {
        std::cerr << "vantorix-render: " << error << "\n";
        return exitBadArguments;
    }
    // Loaded directly: setCurrentProgram would skip program 0, the current one of a new processor.
    if (options.program >= 0)
        processor.loadFactoryPatch (options.program);
    // Generators run over the loaded patch or program, and before the AI reply, which then applies
    // to their result.
    generate (processor, options);
    if (const auto error = applyAiReply (processor, options.aiReplyFile); error.isNotEmpty())
    {
        std::cerr << "vantorix-render: " << error << "\n";
        return exitFailed;
    }
    // Only now, so the file holds the candidate of --ai-reply as well.
    if (const auto error = savePatch (processor, options); error.isNotEmpty())
    {
        std::cerr << "vantorix-render: " << error << "\n";
        return exitFailed;
    }
    // Preparing after the save means the saved file holds the patch exactly as it goes into the
    // render.
    prepareProcessor (processor, options);

    RenderResult result;
    const auto error = renderToFile (processor, options, result);
    // Resources are released whether or not the render succeeded.
    processor.releaseResources();

    if (error.isNotEmpty())
    {
        std::cerr << "vantorix-render: " << error << "\n";
        return exitFailed;
    }

    // The report is printed only after the file has been written in full.
    printReport (options, result);
    return exitOk;
}

} // namespace

int main (int argc, char** argv)
{
    // Timers and the message thread the processor relies on; no window is ever made.
    juce::ScopedJuceInitialiser_GUI juce;

    // argv[0] is skipped; each argument is read as UTF-8.
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // run's exit code becomes the process exit code.
    return run (arguments);
}
