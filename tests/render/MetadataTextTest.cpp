// Metadata texts in audio files become strings through String::fromUTF8 with
// the text's size, and the framework steps through strings trusting they are
// valid UTF-8 (its XML parser does). Text that is not valid UTF-8 is taken as
// Latin-1, so every such string can be stepped through to its end.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// Where stepping character by character from the start stops; for a valid
// string that is its terminator.
const char* whereSteppingStops (const juce::String& s)
{
    auto p = s.getCharPointer();
    for (size_t steps = 0; steps <= s.getNumBytesAsUTF8() && ! p.isEmpty(); ++steps)
        ++p;
    return p.getAddress();
}
} // namespace

TEST (MetadataText, TextThatIsNotUtf8IsTakenAsLatin1AndValidTextAsItIs)
{
    struct Case { std::string bytes; juce::String expected; };
    const Case cases[] = {
        { "take \xE2\x82\xAC", juce::String::fromUTF8 ("take \xE2\x82\xAC") },   // valid: as it is
        { "take \xE2\x82", juce::String (juce::CharPointer_UTF32 (L"take \xE2\x82")) },   // cut at the end
        { "<5OO\xED\x17", juce::String (juce::CharPointer_UTF32 (L"<5OO\xED\x17")) },     // as the fuzzer found it
        { "caf\xE9 noir", juce::String (juce::CharPointer_UTF32 (L"caf\xE9 noir")) },       // Latin-1 written by old software
        { std::string ("ab\xE9\0zz", 6), juce::String (juce::CharPointer_UTF32 (L"ab\xE9")) }, // up to a NUL
        { "\xF8\x88\x80\x80\x80", juce::String (juce::CharPointer_UTF32 (L"\xF8\x88\x80\x80\x80")) }, // beyond Unicode
    };

    for (const auto& c : cases)
    {
        // As the audio readers call it: a block of exactly the text's size.
        const juce::MemoryBlock block (c.bytes.data(), c.bytes.size());
        const auto s = block.toString();
        EXPECT_EQ (c.expected, s) << c.bytes;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (s.toRawUTF8(), (int) s.getNumBytesAsUTF8())) << c.bytes;
        EXPECT_EQ (s.toRawUTF8() + s.getNumBytesAsUTF8(), whereSteppingStops (s)) << c.bytes;
    }
}

TEST (MetadataText, AnXmlChunkWithACutCharacterParsesWithItsTextWhole)
{
    // Stepping over the cut character took the '<' after it as part of it.
    const std::string axml = "<ebuCoreMain><title>take \xE2\x82</title></ebuCoreMain>";
    const juce::MemoryBlock block (axml.data(), axml.size());
    const auto xml = juce::parseXML (block.toString());
    ASSERT_NE (nullptr, xml);
    const auto* title = xml->getChildByName ("title");
    ASSERT_NE (nullptr, title);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF32 (L"take \xE2\x82")), title->getAllSubText());
}

// An unfinished hexadecimal reference at the very end of the text stopped at
// its terminator and then stepped over it, so the parser read on through the
// heap (a sanitizer build aborts on it; the fuzzer found it in an axml chunk).
TEST (MetadataText, AnUnfinishedCharacterReferenceAtTheEndEndsTheParse)
{
    for (const char* text : { "<ebuCoreMain>take &#X", "<ebuCoreMain>take &#x4", "<a b=\"&#x\"/>&#x" })
    {
        juce::XmlDocument doc (juce::String::fromUTF8 (text));
        const auto xml = doc.getDocumentElement();
        EXPECT_NE (juce::String(), doc.getLastParseError()) << text;
    }
}
