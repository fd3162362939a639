/*
 * Reads and writes the generation settings kept as properties of the root state tree. Reads turn
 * the stored var into a number through readRealValue, which accepts finite numbers and text that
 * parses as one whole number, then fall back to the key's default and clamp. Also builds bag and
 * program-slot property names, lists the keys a panel reset removes, and upgrades old states once.
 */
#include "generation/GenerationSettings.h"

#include <cmath>

namespace tulvex::settings
{

namespace
{
// Text as a whole decimal number: optional blanks and sign, digits, an optional fraction and
// exponent, nothing else. Patch files and host states bring every property as text.
std::optional<double> numberFromText (const juce::String& raw)
{
    // Text with no digit, or with letters other than e and E, is rejected before parsing, so "e",
    // "-" and "12px" give nothing.
    const auto text = raw.trim();
    if (text.isEmpty() || ! text.containsAnyOf ("0123456789") || ! text.containsOnly ("0123456789+-.eE"))
        return std::nullopt;

    auto p = text.getCharPointer();
    const auto number = juce::CharacterFunctions::readDoubleValue (p);
    // readDoubleValue advances p past what it parsed, so leftover text, as in "1.5.2" or "3-4",
    // means the text was not one number.
    if (! p.isEmpty() || ! std::isfinite (number))
        return std::nullopt;
    return number;
}
} // namespace

std::optional<double> readRealValue (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;
    if (value.isString())
        return numberFromText (value.toString());
    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
    {
        const auto number = (double) value;
        if (std::isfinite (number))
            return number;
    }
    return std::nullopt;
}

std::optional<int> readIntValue (const juce::var& value)
{
    const auto number = readRealValue (value);
    if (! number)
        return std::nullopt;
    // Truncated as the var conversion does, saturated so no cast overflows.
    const auto limit = (double) std::numeric_limits<int>::max();
    // Examples: 7.9 reads as 7, -7.9 as -7, and 1e12 as the int maximum.
    return (int) juce::jlimit (-limit, limit, std::trunc (*number));
}

std::optional<bool> readBoolValue (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString().trim();
        // Only the words true and false, in any case and trimmed, are read as words. Other text
        // goes through the number rules, so "0" is false, "2.5" is true and "yes" gives nothing.
        if (text.equalsIgnoreCase ("true"))
            return true;
        if (text.equalsIgnoreCase ("false"))
            return false;
    }
    if (const auto number = readRealValue (value))
        return *number != 0.0;
    return std::nullopt;
}

bool readSetting (const juce::ValueTree& root, const BoolKey& key)
{
    return readBoolValue (root.getProperty (key.name)).value_or (key.defaultValue);
}

int readSetting (const juce::ValueTree& root, const IntKey& key)
{
    // Example: soundRoot stored as "14" clamps to 11, and stored as "abc" reads as its default 0.
    return juce::jlimit (key.low, key.high, readIntValue (root.getProperty (key.name)).value_or (key.defaultValue));
}

double readSetting (const juce::ValueTree& root, const RealKey& key)
{
    return juce::jlimit (key.low, key.high, readRealValue (root.getProperty (key.name)).value_or (key.defaultValue));
}

juce::String readSetting (const juce::ValueTree& root, const TextKey& key)
{
    return root.getProperty (key.name).toString();
}

int readRackSizeBound (const juce::ValueTree& root, const IntKey& key)
{
    const auto spaces = readSetting (root, key);
    // After the clamp to 4..24 an odd bound is raised, so 5 reads as 6 and 23 as 24.
    return spaces % 2 != 0 ? spaces + 1 : spaces;
}

void writeSetting (juce::ValueTree root, const BoolKey& key, bool value)
{
    root.setProperty (key.name, value, nullptr);
}

void writeSetting (juce::ValueTree root, const IntKey& key, int value)
{
    root.setProperty (key.name, value, nullptr);
}

void writeSetting (juce::ValueTree root, const RealKey& key, double value)
{
    root.setProperty (key.name, value, nullptr);
}

void writeSetting (juce::ValueTree root, const TextKey& key, const juce::String& value)
{
    root.setProperty (key.name, value, nullptr);
}

BagNames bagNames (const BagKey& key, int palette)
{
    if (! key.perPalette)
        return { key.bag, key.last };
    // Example: motifBag with palette 3 gives the properties motifBag3 and lastMotif3.
    return { juce::String (key.bag) + juce::String (palette), juce::String (key.last) + juce::String (palette) };
}

juce::Identifier programSlotKey (int slot)
{
    return "prgSlot" + juce::String (slot);
}

juce::Array<juce::Identifier> animateResetKeys()
{
    return { animAmount.name, animVariance.name,     animMelodic.name,
             animSpeed.name,  animAmountRandom.name, animVarianceRandom.name };
}

juce::Array<juce::Identifier> repatchResetKeys()
{
    return { rpDensity.name, rpDensityRandom.name, rpMelodic.name,   rpMelodicRandom.name, rpKnobVar.name,
             rpStack.name,   rpAllModules.name,    rpAllOsc.name,    rpReverb.name,        rpDelay.name,
             rpMidi.name,    rpReorder.name,       rpFlowOrder.name, rpUseAnimLocks.name };
}

juce::Array<juce::Identifier> reknobResetKeys()
{
    return { rkAmount.name, rkMelodic.name, rkUseAnimLocks.name };
}

void removeSettings (juce::ValueTree root, const juce::Array<juce::Identifier>& keys)
{
    // A removed key reads as its default on the next readSetting, which is how a reset takes
    // effect.
    for (const auto& key : keys)
        root.removeProperty (key, nullptr);
}

void migrateRandomDefaults (juce::ValueTree root)
{
    // The version reads 0 when the key is absent, so states saved before it existed are migrated.
    // It is written last, so later loads return here.
    if (readSetting (root, randomDefaultsVersion) >= 2)
        return;

    writeSetting (root, soundDirection, 4);
    writeSetting (root, randTheme, true);
    writeSetting (root, randCableWay, true);
    writeSetting (root, randomDefaultsVersion, 2);
}

} // namespace tulvex::settings
