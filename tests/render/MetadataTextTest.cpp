// Metadata texts in audio files are decoded from a block exactly the text's
// size. A character cut short by the block's end is left out: it is never
// completed from whatever lies after the block.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (MetadataText, ACharacterCutByTheEndOfItsBlockIsLeftOut)
{
    // Each buffer holds more than the size given; the bytes after it would
    // complete the cut character if they were read.
    struct Case { const char* bytes; int size; const char* expected; };
    const Case cases[] = {
        { "abc\xE2\x82\xAC", 4, "abc" },              // euro sign, lead byte only
        { "abc\xE2\x82\xAC", 5, "abc" },              // lead and one of two continuations
        { "abc\xE2\x82\xAC", 6, "abc\xE2\x82\xAC" },  // whole
        { "\xF0\x9F\x8E\xB5", 3, "" },                // a four-byte character, cut
        { "ab\xC3\xA9", 3, "ab" },                    // two-byte character, cut
        { "ab\xC3\xA9", 4, "ab\xC3\xA9" },
        { "plain text", 5, "plain" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::String::fromUTF8 (c.expected), juce::String::fromUTF8 (c.bytes, c.size)) << c.bytes << " / " << c.size;

    // As the audio readers call it: a block of exactly the chunk's size.
    const juce::MemoryBlock block ("take \xE2\x82", 7);
    EXPECT_EQ (juce::String ("take "), block.toString());
}
