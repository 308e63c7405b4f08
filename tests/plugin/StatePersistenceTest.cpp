/*
 * Tests how HumbelAudioProcessor saves its five parameters to a state block and reads them back.
 * The helpers build blocks by hand in the same layout: a four-byte magic, a four-byte text length,
 * the XML text and a zero byte. They restore a block through setStateInformation and compare the
 * parameters with an expected set, while a listener counts change notifications. The tests pin
 * down one rule: a block is either refused whole, leaving every value as it was and notifying
 * nobody, or accepted, giving exactly five notifications. Value parsing is lenient, while document
 * syntax is strict, and both are checked case by case.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The exact text a fresh processor writes, all on one line with a single space between the
// declaration and the element; the first test compares the saved bytes with it.
const std::string defaultXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
    "<MYPLUGINSETTINGS dbEnable=\"1\" dbMain=\"1.0\" dbBassOff=\"0\" dbBassOn=\"1\" dbBoost=\"0\"/>";

// A state block as the framework packs it: magic, length, text, zero byte.
juce::MemoryBlock packBlock (const std::string& text, int storedLength = -1, std::uint32_t magic = 0x21324356)
{
    // The block is attached to the stream without appending, so it ends up holding exactly what is
    // written below.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // MemoryOutputStream writes ints little-endian, which is why the first test reads the length
    // back with littleEndianInt.
    out.writeInt ((int) magic);
    // -1 means "use the real text length", and any other value is written as given. For example,
    // -1 with a 30-byte text writes 30, while 0 writes 0 and -5 writes -5. A value of 100000 is
    // also written as is, even though the block is far shorter.
    out.writeInt (storedLength >= 0 || storedLength < -1 ? storedLength : (int) text.size());
    out.write (text.data(), text.size());
    // The trailing zero byte is not counted in the stored length, which matches the layout the
    // processor itself writes.
    out.writeByte (0);
    out.flush();
    return block;
}

// Wraps an element with the given attributes in the same declaration the writer uses, so only the
// attributes or the tag differ from a real save.
juce::MemoryBlock packDocument (const std::string& attributes, const std::string& tag = "MYPLUGINSETTINGS")
{
    return packBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>");
}

// Counts every value-change callback from every parameter of one processor; the tests use the
// count to tell a refused block (0) from an accepted one (5 per restore).
struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    explicit NotificationCounter (juce::AudioProcessor& p) : processor (p)
    {
        // Registers on each parameter at construction. The tests always declare the counter after
        // the processor, so it is destroyed first and unregisters while the parameters still
        // exist.
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~NotificationCounter() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    // Counts each callback, even one that sets a parameter to the value it already had.
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    int count = 0;
};

// Field order matches valuesOf and setValues: enable, main, bass off, bass on, boost.
struct Values { bool enable; float main; bool bassOff, bassOn, boost; };

Values valuesOf (const HumbelAudioProcessor& p)
{
    // Reads the typed values through get(): bools for the switches and the float for main.
    return { p.enableParam->get(), p.mainParam->get(), p.bassOffParam->get(), p.bassOnParam->get(), p.boostParam->get() };
}

void expectValues (const Values& expected, const HumbelAudioProcessor& p, const std::string& context)
{
    // Each failing check is tagged with the context string, so a table-driven loop shows which
    // case broke.
    const auto v = valuesOf (p);
    EXPECT_EQ (expected.enable, v.enable) << context;
    EXPECT_FLOAT_EQ (expected.main, v.main) << context;
    EXPECT_EQ (expected.bassOff, v.bassOff) << context;
    EXPECT_EQ (expected.bassOn, v.bassOn) << context;
    EXPECT_EQ (expected.boost, v.boost) << context;
}

void setValues (HumbelAudioProcessor& p, const Values& v)
{
    // Switches get normalised 1 or 0, and main is passed straight through as its normalised value;
    // the test reads 0.25 back as 0.25.
    p.enableParam->setValueNotifyingHost (v.enable ? 1.0f : 0.0f);
    p.mainParam->setValueNotifyingHost (v.main);
    p.bassOffParam->setValueNotifyingHost (v.bassOff ? 1.0f : 0.0f);
    p.bassOnParam->setValueNotifyingHost (v.bassOn ? 1.0f : 0.0f);
    p.boostParam->setValueNotifyingHost (v.boost ? 1.0f : 0.0f);
}

void restore (HumbelAudioProcessor& p, const juce::MemoryBlock& block)
{
    // Passes the block's own size, so a test controls the length only through the block contents,
    // not through this argument.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Every field differs from the defaults {true, 1.0, false, true, false}, so a restore that touches
// any parameter shows up in the comparison.
const Values changed { false, 0.25f, true, false, true };
} // namespace

TEST (StatePersistence, DefaultBlockIsTheExactDocument)
{
    // A fresh processor still holds the defaults, so its saved text must equal defaultXml byte for
    // byte.
    HumbelAudioProcessor p;
    juce::MemoryBlock block;
    // The stale bytes check that getStateInformation replaces the block's contents; an append
    // would make the size check below fail.
    block.append ("stale", 5);
    p.getStateInformation (block);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Nine extra bytes: four of magic, four of length and one trailing zero.
    ASSERT_EQ (defaultXml.size() + 9, block.getSize());
    EXPECT_EQ (0, std::memcmp (bytes, "VC2!", 4));
    // The stored length covers the text only and excludes the trailing zero, so it is the block
    // size minus 9.
    EXPECT_EQ ((std::uint32_t) block.getSize() - 9, juce::ByteOrder::littleEndianInt (bytes + 4));
    EXPECT_EQ (defaultXml, std::string (reinterpret_cast<const char*> (bytes + 8), defaultXml.size()));
    EXPECT_EQ (0, bytes[block.getSize() - 1]);

    // The program-state variant must produce the identical block, not just an equivalent document.
    juce::MemoryBlock viaProgram;
    p.getCurrentProgramStateInformation (viaProgram);
    EXPECT_EQ (block, viaProgram);
}

TEST (StatePersistence, LevelIsWrittenWithTheDigitsItNeeds)
{
    HumbelAudioProcessor p;
    // 0.123 is not exact as a float, so this value shows how many digits the writer keeps.
    p.mainParam->setValueNotifyingHost (0.123f);
    juce::MemoryBlock block;
    p.getStateInformation (block);
    // Skips the eight header bytes and drops the trailing zero, leaving just the XML text.
    const auto text = std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    // The float value widened to double, written with the framework's
    // double-to-text conversion.
    const auto xml = juce::parseXML (juce::String (text));
    ASSERT_NE (nullptr, xml);
    // Shows that the float, widened to double, is written with sixteen significant digits rather
    // than rounded back to 0.123.
    EXPECT_EQ (juce::String ("0.1230000033974648"), xml->getStringAttribute ("dbMain"));
    // The writer produces a single line with no line breaks.
    EXPECT_EQ (std::string::npos, text.find ('\n'));
}

TEST (StatePersistence, RoundTripRestoresEveryParameterWithFiveNotifications)
{
    // Two separate processors show the state carries everything needed, with nothing shared
    // between instances.
    HumbelAudioProcessor source, target;
    setValues (source, changed);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    // Attached only to the target, so the setValues calls on the source are not counted.
    NotificationCounter counter (target);
    restore (target, block);
    expectValues (changed, target, "changed values");
    // One notification per parameter for the whole restore.
    EXPECT_EQ (5, counter.count);

    // And back to the defaults from a fresh instance.
    HumbelAudioProcessor fresh;
    // Reuses the same block, which is now overwritten with the fresh instance's default state.
    fresh.getStateInformation (block);
    // The program-state setter must restore just like setStateInformation.
    target.setCurrentProgramStateInformation (block.getData(), (int) block.getSize());
    expectValues ({ true, 1.0f, false, true, false }, target, "defaults");
    // The count is cumulative: five from the first restore plus five from this one.
    EXPECT_EQ (10, counter.count);
}

TEST (StatePersistence, MalformedBlocksChangeNothingAndNotifyNobody)
{
    // A well-formed block that would change dbEnable and dbMain, so a mistaken acceptance would
    // show.
    const auto good = packDocument ("dbEnable=\"0\" dbMain=\"0.5\"");
    auto truncated = good;
    // Keeps only the eight header bytes, so the text and the zero byte are gone.
    truncated.setSize (8);

    // Each case's block must be refused outright.
    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "8 bytes", truncated },
        { "wrong magic", packBlock ("<MYPLUGINSETTINGS dbEnable=\"0\"/>", -1, 0x21324357) },
        { "zero length", packBlock ("<MYPLUGINSETTINGS dbEnable=\"0\"/>", 0) },
        { "negative length", packBlock ("<MYPLUGINSETTINGS dbEnable=\"0\"/>", -5) },
        { "not xml", packBlock ("dbEnable=0 dbMain=0.5") },
        { "other tag", packDocument ("dbEnable=\"0\"", "OTHERSETTINGS") },
        { "text without element", packBlock ("<?xml version=\"1.0\"?>") },
    };

    // Each case gets a fresh processor. The counter is created after setValues, so the setup
    // notifications are not counted and any later one means the block was partly applied.
    for (const auto& c : cases)
    {
        HumbelAudioProcessor p;
        setValues (p, changed);
        NotificationCounter counter (p);
        restore (p, c.block);
        expectValues (changed, p, c.name);
        EXPECT_EQ (0, counter.count) << c.name;
    }

    HumbelAudioProcessor p;
    // A null pointer with a positive size, then a negative size with real data; both must be
    // ignored and leave the defaults.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (good.getData(), -1);
    // The defaults are still there because neither call applied anything.
    expectValues ({ true, 1.0f, false, true, false }, p, "null data and negative size");
}

TEST (StatePersistence, DocumentsAreReadLeniently)
{
    // Each case's block is accepted, and the expected values show how each odd value is read.
    struct Case { const char* name; juce::MemoryBlock block; Values expected; };
    const Case cases[] = {
        { "lower-case tag", packDocument ("dbEnable=\"1\" dbMain=\"0.75\" dbBassOff=\"0\" dbBassOn=\"1\" dbBoost=\"0\"", "mypluginsettings"),
          { true, 0.75f, false, true, false } },
        { "only dbMain: switches keep their states", packDocument ("dbMain=\"0.5\""),
          { false, 0.5f, true, false, true } },
        { "true reads as 0", packDocument ("dbEnable=\"true\" dbBassOff=\"1\""),
          { false, 0.25f, true, false, true } },
        { "between two steps snaps", packDocument ("dbMain=\"0.12345\""), { false, 0.123f, true, false, true } },
        { "above range", packDocument ("dbMain=\"2\""), { false, 1.0f, true, false, true } },
        { "below range", packDocument ("dbMain=\"-0.5\""), { false, 0.0f, true, false, true } },
        { "leading spaces and trailing text", packDocument ("dbMain=\"  0.5abc\" dbEnable=\" 1\""), { true, 0.5f, true, false, true } },
        { "attribute names are case-sensitive", packDocument ("DBMAIN=\"0.9\" dbenable=\"1\""), { false, 0.25f, true, false, true } },
        { "extra attributes", packBlock ("<MYPLUGINSETTINGS dbMain=\"0.6\" other=\"x\"/>"), { false, 0.6f, true, false, true } },
        { "stored length beyond the block", packBlock ("<MYPLUGINSETTINGS dbMain=\"0.4\"/>", 100000), { false, 0.4f, true, false, true } },
        { "not-a-number reads as 0", packDocument ("dbMain=\"nan\" dbBoost=\"nan\""), { false, 0.0f, true, false, false } },
        { "infinity is out of range", packDocument ("dbMain=\"-inf\" dbBassOn=\"1e999\""), { false, 0.0f, true, true, true } },
    };

    // As in the refusal tests, the counter starts after the setup values, so only the restore is
    // counted.
    for (const auto& c : cases)
    {
        HumbelAudioProcessor p;
        setValues (p, changed);
        NotificationCounter counter (p);
        restore (p, c.block);
        expectValues (c.expected, p, c.name);
        // Five even when only dbMain is given, because the missing switches are re-set from their
        // current states.
        EXPECT_EQ (5, counter.count) << c.name;

        // What the host reads back stays a normalised value.
        for (auto* param : p.getParameters())
        {
            // Even clamped, infinite or not-a-number inputs must leave every normalised value
            // within 0 to 1.
            EXPECT_GE (param->getValue(), 0.0f) << c.name;
            EXPECT_LE (param->getValue(), 1.0f) << c.name;
        }
    }
}

TEST (StatePersistence, TextThatIsNotUtf8IsIgnored)
{
    // Found by fuzzing: bytes that are not UTF-8 in the XML declaration made
    // the framework's parser read past the end of the text.
    const unsigned char found[] = {
        0x56, 0x43, 0x32, 0x21, 0x7b, 0x00, 0x00, 0x00, 0x3c, 0x3f, 0x78, 0x6d, 0x6c, 0x20, 0x76, 0x65,
        0x72, 0x73, 0x69, 0x6f, 0x6e, 0x3d, 0x22, 0x31, 0x2e, 0xab, 0x2e, 0x22, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x20, 0x65,
        0x6e, 0xa1, 0x6f, 0x64, 0x69, 0x6e, 0x67, 0x3d, 0x22, 0x55, 0x54, 0x46, 0x2d, 0x38, 0x22, 0x3f,
        0x3e, 0x20, 0x3c, 0x4d, 0x59, 0x50, 0x56, 0x43,
    };

    // The text ends in an incomplete multibyte sequence after an otherwise valid element, and the
    // whole block must still be refused.
    const auto truncatedSequence = packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5\"/>\xf0\x9f");

    // The first block is the raw bytes exactly as found, header included; the second is built by
    // packBlock.
    for (const auto& block : { juce::MemoryBlock (found, sizeof found), truncatedSequence })
    {
        HumbelAudioProcessor p;
        setValues (p, changed);
        NotificationCounter counter (p);
        restore (p, block);
        expectValues (changed, p, "not UTF-8");
        EXPECT_EQ (0, counter.count);
    }

    // Valid UTF-8 beyond ASCII is read as usual.
    HumbelAudioProcessor p;
    // A valid multibyte value in an unknown attribute must not stop dbMain from being read.
    restore (p, packDocument ("dbMain=\"0.5\" note=\"" + juce::String::fromUTF8 ("é音").toStdString() + "\""));
    EXPECT_FLOAT_EQ (0.5f, p.mainParam->get());
}

TEST (StatePersistence, AProcessingInstructionInsideTheElementIsIgnoredNotLoopedOn)
{
    // Found by fuzzing: the framework's parser loops for ever on a processing
    // instruction followed by text inside an element.
    HumbelAudioProcessor p;
    setValues (p, changed);
    NotificationCounter counter (p);
    // The test only terminates if this block is refused before the parser sees it.
    restore (p, packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5\"><?pi?>text</MYPLUGINSETTINGS>"));
    expectValues (changed, p, "processing instruction in the element");
    EXPECT_EQ (0, counter.count);
}

TEST (StatePersistence, CharacterReferencesAreIgnoredNamedEntitiesRead)
{
    // Found by fuzzing: a character reference cut short at the end of the
    // text made the framework's parser read past it.
    for (const char* text : { "<MYPLUGINSETTINGS dbMain=\"0.5\">&#X", "<MYPLUGINSETTINGS dbMain=\"0.5\">&#12",
                              "<MYPLUGINSETTINGS dbMain=\"&#48;.5\"/>", "<MYPLUGINSETTINGS dbMain=\"0.5\">a & b</MYPLUGINSETTINGS>" })
    {
        HumbelAudioProcessor p;
        setValues (p, changed);
        NotificationCounter counter (p);
        // The text is packed without a declaration, so the reference is the only thing that
        // decides refusal.
        restore (p, packBlock (text));
        expectValues (changed, p, text);
        EXPECT_EQ (0, counter.count) << text;
    }

    HumbelAudioProcessor p;
    // All five named entities, including the upper-case &GT;, are accepted in an attribute the
    // processor does not use.
    restore (p, packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5\" note=\"&lt;&amp;&GT;&quot;&apos;\"/>"));
    EXPECT_FLOAT_EQ (0.5f, p.mainParam->get());
}

TEST (StatePersistence, SwitchesRestoreToExactlyZeroOrOne)
{
    HumbelAudioProcessor p;
    // Fractional switch values are read as on or off: here 0.7 gives on and 0.2 gives off.
    restore (p, packDocument ("dbEnable=\"0.7\" dbBassOff=\"0.2\""));
    EXPECT_TRUE (p.enableParam->get());
    EXPECT_FALSE (p.bassOffParam->get());

    // A missing switch is re-set from its on/off state, so it reads exactly 1.
    restore (p, packDocument ("dbMain=\"0.5\""));
    // The cast to the base class reads the stored normalised value rather than the bool, which
    // shows it is exactly 1 and not something like 0.7.
    EXPECT_EQ (1.0f, static_cast<juce::AudioProcessorParameter*> (p.enableParam)->getValue());
    EXPECT_EQ (0.0f, static_cast<juce::AudioProcessorParameter*> (p.bassOffParam)->getValue());
}

TEST (StatePersistence, OverlongSequencesAndTextAfterAZeroByteAreIgnored)
{
    // Found by fuzzing: overlong sequences ("\xc0\xa6"), a zero byte and, after
    // it but inside the stored length, a lone lead byte at the very end. The
    // framework's parser read past the end of the text on it.
    const unsigned char found[] = {
        0x56, 0x43, 0x32, 0x21, 0x40, 0x29, 0x00, 0x00, 0x3c, 0x4d, 0x30, 0x59, 0x69, 0x32, 0x70, 0x4c,
        0x3e, 0xc0, 0xa6, 0x23, 0x78, 0x69, 0x63, 0x70, 0x4c, 0x3e, 0xc0, 0xa6, 0x23, 0x78, 0x3b, 0x3b,
        0x3b, 0x3f, 0x22, 0x4c, 0x3e, 0xc0, 0xa6, 0x23, 0x78, 0x3b, 0x3b, 0x3b, 0x3f, 0x22, 0x74, 0x30,
        0x59, 0x69, 0x63, 0x70, 0x4c, 0x3e, 0xc0, 0xa6, 0x23, 0x78, 0x00, 0x3b, 0x3b, 0x3b, 0x3b, 0x3b,
        0x33, 0x3b, 0x3b, 0x3b, 0x60, 0x49, 0x66, 0x30, 0xe4,
    };

    HumbelAudioProcessor p;
    setValues (p, changed);
    NotificationCounter counter (p);
    // Passes the raw bytes directly, header and all, with no packBlock framing.
    p.setStateInformation (found, (int) sizeof found);
    expectValues (changed, p, "found by fuzzing");
    EXPECT_EQ (0, counter.count);
}

TEST (StatePersistence, DocumentsTheWriterCouldHaveProducedAreRead)
{
    // Every case is a variant that must be read: dbMain becomes 0.5 and all five parameters
    // notify.
    const std::string element = "<MYPLUGINSETTINGS dbMain=\"0.5\"/>";

    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "no declaration", packBlock (element) },
        { "declaration without encoding, no space after it", packBlock ("<?xml version=\"1.0\"?>" + element) },
        { "single quotes, standalone", packBlock ("<?xml version='1.0' encoding='utf-8' standalone='yes'?> <MYPLUGINSETTINGS dbMain='0.5'/>") },
        { "white space wherever XML allows it",
          packBlock ("<?xml version = \"1.1\"\tencoding=\"UTF-8\" ?>\r\n\t<MYPLUGINSETTINGS\n dbMain = \"0.5\"\tdbBoost\n=\n\"1\" />\n \n") },
        { "white space before the element without a declaration", packBlock (" \n" + element) },
        { "other order, unknown attributes, the other quote inside values",
          packBlock ("<MYPLUGINSETTINGS x:y=\"it's\" dbBoost=\"1\" z.1-2='say \"hi\"' _=\"\" dbMain=\"0.5\"/>") },
        { "the five named entities", packBlock ("<MYPLUGINSETTINGS n=\"&lt;&amp;&gt;&quot;&apos;&Amp;\" dbMain=\"0.5\"/>") },
        { "characters beyond ASCII in a value",
          packBlock ("<MYPLUGINSETTINGS n=\"\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\" dbMain=\"0.5\"/>") },
        { "stored length reaching the zero byte after the text", packBlock (element, (int) element.size() + 1) },
    };

    for (const auto& c : cases)
    {
        HumbelAudioProcessor p;
        setValues (p, changed);
        NotificationCounter counter (p);
        restore (p, c.block);
        // Only dbMain is checked, because the cases carry differing dbBoost values.
        EXPECT_FLOAT_EQ (0.5f, p.mainParam->get()) << c.name;
        EXPECT_EQ (5, counter.count) << c.name;
    }

    // No attributes at all: every switch is re-set from its own state.
    HumbelAudioProcessor p;
    setValues (p, changed);
    NotificationCounter counter (p);
    // A lower-case tag with no attributes: each switch is re-set from its own state, so the values
    // stay the same but five notifications still fire.
    restore (p, packBlock ("<mypluginsettings/>"));
    expectValues (changed, p, "no attributes");
    EXPECT_EQ (5, counter.count);
}

TEST (StatePersistence, AnythingElseIsIgnoredBeforeTheParserSeesIt)
{
    // Each is a document with dbMain="0.5" bent in one way the writer never
    // produces; none may change or announce anything.
    const auto doc = [] (const std::string& attributes) { return "<MYPLUGINSETTINGS dbMain=\"0.5\" " + attributes + "/>"; };
    // The element with dbMain="0.5" and nothing added, which the cases below extend.
    const std::string element = doc ("");
    // A one-byte string holding a zero; a literal "\0" would end the C string and vanish from the
    // concatenation.
    const std::string zero (1, '\0');

    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        // Not strict UTF-8, or not XML characters.
        { "overlong two-byte form", packBlock (doc ("n=\"\xc0\xa6\"")) },
        { "overlong three-byte form", packBlock (doc ("n=\"\xe0\x80\xaf\"")) },
        { "overlong four-byte form", packBlock (doc ("n=\"\xf0\x8f\xbf\xbf\"")) },
        { "surrogate", packBlock (doc ("n=\"\xed\xa0\x80\"")) },
        { "beyond U+10FFFF", packBlock (doc ("n=\"\xf4\x90\x80\x80\"")) },
        { "lead byte F5", packBlock (doc ("n=\"\xf5\x80\x80\x80\"")) },
        { "lone continuation byte", packBlock (doc ("n=\"\x80\"")) },
        { "sequence cut by the quote", packBlock (doc ("n=\"\xe4\xb8\"")) },
        { "truncated sequence at the end", packBlock (element + "\xe4") },
        { "U+FFFF", packBlock (doc ("n=\"\xef\xbf\xbf\"")) },
        { "control character", packBlock (doc ("n=\"\x01\"")) },
        { "byte order mark", packBlock ("\xef\xbb\xbf" + element) },
        // Zero bytes.
        { "text after a zero byte", packBlock (element + zero + " ") },
        { "zero byte in a value", packBlock (doc ("n=\"" + zero + "\"")) },
        { "two zero bytes at the end", packBlock (element + zero, (int) element.size() + 2) },
        // Prolog and what follows the element.
        { "white space before the declaration", packBlock (" <?xml version=\"1.0\"?>" + element) },
        { "declaration of another version", packBlock ("<?xml version=\"2.0\"?>" + element) },
        { "declaration of another encoding", packBlock ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + element) },
        { "declaration without version", packBlock ("<?xml encoding=\"UTF-8\"?>" + element) },
        { "declaration not closed", packBlock ("<?xml version=\"1.0\" " + element) },
        { "processing instruction and comment before the element",
          packBlock ("<?xml version=\"1.0\"?> <?style x?> <!-- c --> " + element) },
        { "comment after the element", packBlock (element + "<!-- c -->") },
        { "document type", packBlock ("<!DOCTYPE MYPLUGINSETTINGS>" + element) },
        { "second element", packBlock (element + "<MYPLUGINSETTINGS/>") },
        { "text after the element", packBlock (element + " x") },
        { "stored length cutting the element", packBlock (element, (int) element.size() - 1) },
        // The element.
        { "child element", packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5\"><child dbMain=\"0.1\"/></MYPLUGINSETTINGS>") },
        { "end tag instead of self-closing", packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5\"></MYPLUGINSETTINGS>") },
        { "white space after the bracket", packBlock ("< MYPLUGINSETTINGS dbMain=\"0.5\"/>") },
        { "tag with a prefix", packBlock ("<x:MYPLUGINSETTINGS dbMain=\"0.5\"/>") },
        { "longer tag", packBlock ("<MYPLUGINSETTINGSX dbMain=\"0.5\"/>") },
        { "slash apart from the bracket", packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5\" / >") },
        { "no white space between attributes", packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5\"dbBoost=\"1\"/>") },
        { "attribute without a value", packBlock (doc ("dbBoost")) },
        { "unquoted value", packBlock (doc ("dbBoost=1")) },
        { "unterminated value", packBlock ("<MYPLUGINSETTINGS dbMain=\"0.5/>") },
        { "repeated attribute", packBlock (doc ("dbMain=\"0.7\"")) },
        { "name starting with a digit", packBlock (doc ("1a=\"0\"")) },
        { "name beyond ASCII", packBlock (doc ("n\xc3\xb6tig=\"1\"")) },
        { "markup in a value", packBlock (doc ("n=\"<\"")) },
        { "ampersand on its own", packBlock (doc ("n=\"a & b\"")) },
        { "unknown entity", packBlock (doc ("n=\"&nbsp;\"")) },
        { "character reference", packBlock (doc ("n=\"&#48;\"")) },
        { "entity cut at the end of the value", packBlock (doc ("n=\"&amp\"")) },
    };

    // Same pattern as the other refusal loops: only notifications from the restore itself are
    // counted.
    for (const auto& c : cases)
    {
        HumbelAudioProcessor p;
        setValues (p, changed);
        NotificationCounter counter (p);
        restore (p, c.block);
        expectValues (changed, p, c.name);
        EXPECT_EQ (0, counter.count) << c.name;
    }
}

TEST (StatePersistence, ExponentsTooLongForTheNumberReaderReadAsInfinityOrZero)
{
    // Found by fuzzing: the framework's text-to-number conversion gathers the
    // exponent's digits in an int, which overflowed (undefined; in practice
    // "1e4294967295" read as 0.1).
    struct Case { const char* value; float expected; };
    const Case cases[] = {
        { "0000E0000009505638346.0618258603", 1.0f },   // as found: the reader takes any huge
                                                        // exponent as infinity, zero mantissa or not
        { "1e4294967295", 1.0f },                       // +infinity, clamped
        { "1E+99999999999999999999", 1.0f },
        { "5e-4294967295", 0.0f },
        { "-1e4294967295", 0.0f },
        // Up to nine significant exponent digits are read as before.
        { "7e-000000000000000001", 0.7f },
        { "0.5e0000000000000000", 0.5f },
        { "3e-999999999", 0.0f },
        { "0.25 e4294967295", 0.25f },                 // not part of the number
    };

    // No counter here, since only the value read for dbMain matters in this test.
    for (const auto& c : cases)
    {
        HumbelAudioProcessor p;
        setValues (p, changed);
        // Each exponent string is wrapped as the dbMain attribute of an otherwise normal document.
        restore (p, packDocument (std::string ("dbMain=\"") + c.value + "\""));
        EXPECT_FLOAT_EQ (c.expected, p.mainParam->get()) << c.value;
    }
}
