#pragma once

#include <string>
#include <string_view>

// Decides, before the framework's XML parser sees a state block, whether its
// text is a document this plug-in's state writer could have produced. That
// parser trusts its input (it steps over multi-byte sequences by their lead
// byte, loops or reads past the end on several malformed constructs), so
// only a small, plainly well-formed subset of XML is handed to it.
// Plain C++: no framework code.
namespace StateText
{
// The bytes the framework's unpacking turns into text: from byte 8, as many
// as the stored length says and the block holds, all of them (it copies past
// a zero byte). Empty when it unpacks no text at all. The magic number is
// not looked at here.
std::string_view span (const void* block, int sizeInBytes);

// True only for: strict UTF-8 whose every character is an XML character
// (in practice ASCII), no zero byte except one as the very last byte; an
// optional XML declaration (version 1.x, encoding UTF-8, standalone yes/no);
// then exactly one empty element named MYPLUGINSETTINGS (any letter case, as
// the processor compares it), self-closed, whose attributes are distinct
// names with single- or double-quoted values; values may hold the five named
// entities and no other markup; white space only where XML allows it.
bool isStateDocument (std::string_view text);

// The value text with every exponent of ten digits or more (not counting
// leading zeros) replaced by 999999999. The framework's text-to-number
// conversion gathers exponent digits in an int and overflows on such, which
// is undefined. Read without overflow, such an exponent gives infinity or
// zero whatever the mantissa (no mantissa in a state block is long enough to
// balance it), and so does 999999999; all other text is left as it was.
std::string withBoundedExponents (std::string_view value);
}
