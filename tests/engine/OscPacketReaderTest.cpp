/*
 * Checks readOscPacket against packets built byte by byte. The helpers pad strings with zeros to a
 * multiple of four and write 32-bit values most significant byte first. element prefixes a bundle
 * element with its size, and bundle adds the bundle header and time tag. One test reads a message
 * with one argument of each supported tag, then a bundle nested inside a bundle. The other feeds a
 * table of broken packets that must each yield no value, then confirms that the unbroken message
 * they are built from is read.
 */
#include "engine/OscPacketReader.h"

#include <gtest/gtest.h>
#include <string>

namespace tulvex
{
namespace
{

// Packet bytes written out by hand: strings with their zero padding, numbers big-endian.
std::string padded (const std::string& text)
{
    // The terminating zero is always added, so a text whose length is already a multiple of four
    // still gains four zeros. For example, "/a/b" becomes 8 bytes and "#bundle" becomes exactly 8.
    auto out = text + '\0';
    while (out.size() % 4 != 0)
        out += '\0';
    return out;
}

std::string int32 (uint32_t value)
{
    // Each shift moves the wanted byte into the low eight bits, and the char cast keeps only
    // those. So 0x11223344 gives the bytes 0x11, 0x22, 0x33, 0x44 in that order.
    return { (char) (value >> 24), (char) (value >> 16), (char) (value >> 8), (char) value };
}

std::string element (const std::string& content)
{
    // The size word counts only the content, not itself; the bad-size cases below write that word
    // by hand instead.
    return int32 ((uint32_t) content.size()) + content;
}

std::string bundle (const std::string& elements)
{
    // The two words after the header form the eight-byte time tag; the "bundle head cut short"
    // case shows that dropping the second word is refused.
    return padded ("#bundle") + int32 (0) + int32 (1) + elements;
}

const std::string cvMessage = padded ("/vnx/cv/1") + padded (",f") + int32 (0x40a00000); // 5.0f

TEST (OscPacketReader, ReadsMessagesWithEveryArgumentTypeAndNestedBundles)
{
    // Tags i, f, s, b and r in that order. The int is the two's-complement bits of -7, and the
    // blob is a size of 3 followed by three bytes and one zero of padding. The r word comes back
    // as a colour.
    const auto text = padded ("/a/b") + padded (",ifsbr") + int32 ((uint32_t) -7) + int32 (0xbf800000) + padded ("hi")
                      + int32 (3) + std::string ("xyz\0", 4) + int32 (0x11223344);
    const auto read = readOscPacket (text.data(), text.size());
    ASSERT_TRUE (read.has_value());
    ASSERT_TRUE (read->isMessage());
    const auto& message = read->getMessage();
    EXPECT_EQ (message.getAddressPattern().toString(), "/a/b");
    ASSERT_EQ (message.size(), 5);
    EXPECT_EQ (message[0].getInt32(), -7);
    EXPECT_EQ (message[1].getFloat32(), -1.0f);
    EXPECT_EQ (message[2].getString(), "hi");
    EXPECT_EQ (message[3].getBlob(), juce::MemoryBlock ("xyz", 3));
    EXPECT_EQ (message[4].getColour().toInt32(), 0x11223344u);

    // A bundle holding a message and a bundle that holds another message.
    const auto nested = bundle (element (cvMessage) + element (bundle (element (cvMessage))));
    const auto outer = readOscPacket (nested.data(), nested.size());
    ASSERT_TRUE (outer.has_value());
    ASSERT_TRUE (outer->isBundle());
    // There are two elements at the top level, because the inner bundle counts as one element
    // rather than as the message inside it.
    ASSERT_EQ (outer->getBundle().size(), 2);
    EXPECT_EQ (outer->getBundle()[0].getMessage()[0].getFloat32(), 5.0f);
    ASSERT_TRUE (outer->getBundle()[1].isBundle());
    EXPECT_EQ (outer->getBundle()[1].getBundle()[0].getMessage().getAddressPattern().toString(), "/vnx/cv/1");
}

TEST (OscPacketReader, RefusesEveryMalformedPacket)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one rule of an otherwise readable packet. The address cases show that only
    // printable ASCII is accepted: valid UTF-8 such as a two-byte accented letter is refused, as
    // are broken sequences and control characters. In the bundle cases the size word is forged. A
    // size of 2 is below the four bytes any packet needs, and 400 runs past the end.
    // cvMessage.size() + 4 makes the element hold the message plus four stray bytes, and
    // 0xffffffff is -1 as a signed 32-bit value.
    const Case cases[] {
        { "empty", "" },
        { "one byte", "/" },
        { "three bytes", "/vn" },
        { "no type tags", padded ("/vnx/cv/1") },
        { "type tags without a comma", padded ("/vnx/cv/1") + padded ("f") + int32 (0) },
        { "unsupported type", padded ("/vnx/cv/1") + padded (",d") + int32 (0) + int32 (0) },
        { "address without its zero", "/vnx/cv/1xyz" },
        { "padding not zero", std::string ("/vnx/cv/1\0\0x", 12) + padded (",f") + int32 (0) },
        { "argument cut short", padded ("/vnx/cv/1") + padded (",f") + "\0\0" },
        { "bytes after the message", cvMessage + int32 (0) },
        { "blob longer than the packet", padded ("/a") + padded (",b") + int32 (100) + "abcd" },
        { "string not closed", padded ("/a") + padded (",s") + "abcd" },
        { "address not UTF-8", padded ("/a\xff") + padded (",f") + int32 (0) },
        { "address of broken UTF-8 after the slash", padded ("/\xafvnx/cv/1") + padded (",f") + int32 (0) },
        { "address not ASCII", padded ("/a\xc3\xa9") + padded (",f") + int32 (0) },
        { "address with a control character", padded ("/a\x01") + padded (",f") + int32 (0) },
        { "neither message nor bundle", padded ("vnx/cv/1") + padded (",f") + int32 (0) },
        { "bundle head cut short", padded ("#bundle") + int32 (0) },
        { "bundle of another name", padded ("#bungle") + int32 (0) + int32 (0) + element (cvMessage) },
        { "element size below four", bundle (int32 (2) + cvMessage) },
        { "element size past the end", bundle (int32 (400) + cvMessage) },
        { "element size not its content's", bundle (int32 ((uint32_t) cvMessage.size() + 4) + cvMessage + int32 (0)) },
        { "negative element size", bundle (int32 (0xffffffff) + cvMessage) },
    };
    // A failure prints the case's what text, and the loop goes on, so one broken case does not
    // hide the others.
    for (const auto& c : cases)
        EXPECT_FALSE (readOscPacket (c.bytes.data(), c.bytes.size()).has_value()) << c.what;

    // The well-formed message those cases break is read.
    EXPECT_TRUE (readOscPacket (cvMessage.data(), cvMessage.size()).has_value());
}

} // namespace
} // namespace tulvex
