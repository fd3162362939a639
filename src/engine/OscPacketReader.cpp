/*
 * Parses one OSC datagram into a JUCE message or bundle element, and turns any malformed input
 * into std::nullopt instead of an exception. PacketReader keeps a byte cursor over the buffer.
 * readElement picks readMessage or readBundle by the first byte, and readBundle calls readElement
 * again for each nested element. Reads check their bounds through need or an explicit test before
 * touching bytes, and every failure throws Malformed, which only readOscPacket catches.
 */
#include "engine/OscPacketReader.h"

#include <cstring>
#include <string>

namespace tulvex
{

namespace
{
// A malformed packet: caught once at the top, so the readers below stay straight-line.
struct Malformed
{
};

class PacketReader
{
public:
    PacketReader (const char* dataIn, size_t sizeIn) : data (dataIn), size (sizeIn) {}

    // elementSize is exactly how many bytes this element must use. Comparing the cursor afterwards
    // rejects a message or bundle that ends early or runs past its declared size.
    juce::OSCBundle::Element readElement (size_t elementSize)
    {
        need (elementSize);
        const auto begin = position;
        const auto first = data[position];
        if (first == '/')
        {
            auto message = readMessage();
            if (position - begin != elementSize)
                throw Malformed();
            return juce::OSCBundle::Element (std::move (message));
        }
        if (first == '#')
        {
            // The bundle is given the end of its own extent, so its loop stops there and not at
            // the end of the buffer.
            auto bundle = readBundle (begin + elementSize);
            if (position - begin != elementSize)
                throw Malformed();
            return juce::OSCBundle::Element (std::move (bundle));
        }
        throw Malformed();
    }

private:
    size_t remaining() const { return size - position; }

    void need (size_t bytes) const
    {
        if (remaining() < bytes)
            throw Malformed();
    }

    uint32_t readUint32()
    {
        need (4);
        const auto value = juce::ByteOrder::bigEndianInt (data + position);
        position += 4;
        return value;
    }

    // Zero bytes up to the next multiple of four from `start`.
    void skipPadding (size_t start)
    {
        // Worked case: "/ab" plus its terminating zero is 4 bytes and needs no padding, while
        // "/abc" is 5 bytes and needs three zero bytes to reach 8. A non-zero pad byte, or running
        // out of bytes, rejects the packet.
        while ((position - start) % 4 != 0)
        {
            if (position >= size || data[position] != 0)
                throw Malformed();
            ++position;
        }
    }

    juce::String readString()
    {
        need (4);
        const auto start = position;
        // The terminator is searched only within the remaining bytes, so a string without one is
        // refused rather than read past the buffer.
        const auto* end = static_cast<const char*> (std::memchr (data + start, 0, remaining()));
        if (end == nullptr)
            throw Malformed();
        const auto length = (size_t) (end - (data + start));
        if (! juce::CharPointer_UTF8::isValidString (data + start, (int) length))
            throw Malformed();
        position += length + 1;
        skipPadding (start);
        return juce::String::fromUTF8 (data + start, (int) length);
    }

    juce::OSCArgument readArgument (char type)
    {
        switch (type)
        {
            case 'i': return juce::OSCArgument ((juce::int32) readUint32());
            case 'f':
            {
                // The big-endian word becomes a float by copying its bits, not by converting its
                // value.
                const auto bits = readUint32();
                float value;
                std::memcpy (&value, &bits, sizeof (value));
                return juce::OSCArgument (value);
            }
            case 's': return juce::OSCArgument (readString());
            case 'b':
            {
                // The blob's data is checked against the remaining bytes before it is copied. Its
                // padding counts from the start of the data, after the length word.
                const auto length = (size_t) readUint32();
                need (length);
                const auto start = position;
                juce::MemoryBlock blob (data + position, length);
                position += length;
                skipPadding (start);
                return juce::OSCArgument (blob);
            }
            case 'r': return juce::OSCArgument (juce::OSCColour::fromInt32 (readUint32()));
            default: break;
        }
        throw Malformed();
    }

    juce::OSCMessage readMessage()
    {
        const auto address = readString();

        // An address is printable ASCII. JUCE's pattern parser is given nothing else: it mangles
        // its memory on broken UTF-8.
        for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x21 || *p > 0x7e)
                throw Malformed();

        // The pattern is built inside the try, because its constructor reports a bad pattern by
        // throwing OSCFormatError. It is used after the try, so it waits in an optional.
        std::optional<juce::OSCAddressPattern> pattern;
        try
        {
            pattern.emplace (address);
        }
        catch (const juce::OSCFormatError&)
        {
            throw Malformed();
        }

        // The type tags: "," and then one letter per argument.
        need (4);
        const auto tagsStart = position;
        if (data[position++] != ',')
            throw Malformed();
        std::string types;
        for (;; ++position)
        {
            if (position >= size)
                throw Malformed();
            const auto type = data[position];
            if (type == 0)
                break;
            // Only the five tags that readArgument's switch handles are accepted; any other tag
            // refuses the whole packet.
            if (std::strchr ("ifsbr", type) == nullptr)
                throw Malformed();
            types += type;
        }
        ++position;
        skipPadding (tagsStart);

        juce::OSCMessage message (*pattern);
        for (const auto type : types)
            message.addArgument (readArgument (type));
        return message;
    }

    juce::OSCBundle readBundle (size_t end)
    {
        // Sixteen bytes cover the padded "#bundle" string and the 64-bit time tag that follows it.
        need (16);
        if (readString() != "#bundle")
            throw Malformed();
        need (8);
        const auto high = (uint64_t) juce::ByteOrder::bigEndianInt (data + position);
        const auto low = (uint64_t) juce::ByteOrder::bigEndianInt (data + position + 4);
        position += 8;

        juce::OSCBundle bundle (juce::OSCTimeTag ((high << 32) | low));
        while (position < size && position < end)
        {
            const auto elementSize = (size_t) readUint32();
            // A size below 4 cannot hold even the shortest padded string, so it is refused before
            // reading.
            if (elementSize < 4)
                throw Malformed();
            bundle.addElement (readElement (elementSize));
        }
        return bundle;
    }

    const char* const data;
    const size_t size;
    size_t position = 0;
};
} // namespace

std::optional<juce::OSCBundle::Element> readOscPacket (const char* data, size_t size)
{
    if (data == nullptr || size < 4)
        return std::nullopt;

    try
    {
        // The whole datagram is read as one element whose size must match it exactly, so any bytes
        // trailing a message refuse the packet.
        return PacketReader (data, size).readElement (size);
    }
    catch (const Malformed&)
    {
        return std::nullopt;
    }
}

} // namespace tulvex
