#include "StateText.h"

#include "XmlSubset.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace StateText
{
namespace
{
using namespace XmlSubset;

constexpr std::string_view rootTag = "MYPLUGINSETTINGS";

// <MYPLUGINSETTINGS name="value" ... />
bool stateElement (Reader& in)
{
    std::string_view tag;
    if (! (in.literal ("<") && in.name (tag) && equalsIgnoringCase (tag, rootTag)))
        return false;

    std::vector<std::string_view> names;

    for (;;)
    {
        const bool separated = in.space();

        if (in.literal ("/>"))
            break;

        std::string_view attribute, value;
        if (! (separated && in.name (attribute) && in.equalsSign() && in.quoted (value, isAttributeValue)))
            return false;

        names.push_back (attribute);
    }

    // Attribute names are unique in XML; the writer never repeats one.
    std::sort (names.begin(), names.end());
    return std::adjacent_find (names.begin(), names.end()) == names.end();
}
} // namespace

std::string_view span (const void* block, int sizeInBytes)
{
    if (block == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (block);
    const auto stored = (std::int32_t) ((std::uint32_t) bytes[4] | (std::uint32_t) bytes[5] << 8
                                        | (std::uint32_t) bytes[6] << 16 | (std::uint32_t) bytes[7] << 24);

    if (stored <= 0)
        return {};

    return { reinterpret_cast<const char*> (bytes + 8), (size_t) std::min (sizeInBytes - 8, stored) };
}

bool isStateDocument (std::string_view text)
{
    // The framework writes a zero byte after the text; a stored length that
    // reaches it is harmless, as the text ends there and nothing follows.
    if (! text.empty() && text.back() == '\0')
        text.remove_suffix (1);

    if (text.empty() || ! isXmlCharacters (text))
        return false;

    Reader in { text };

    // The declaration, when present, opens the text; white space may
    // precede the element only.
    if (in.rest().substr (0, 5) == "<?xml" && ! declaration (in))
        return false;

    in.space();
    if (! stateElement (in))
        return false;

    in.space();
    return in.atEnd();
}

std::string withBoundedExponents (std::string_view value)
{
    std::string out;
    out.reserve (value.size());

    for (size_t i = 0; i < value.size();)
    {
        const char c = value[i++];
        out += c;

        if (c != 'e' && c != 'E')
            continue;

        if (i < value.size() && (value[i] == '+' || value[i] == '-'))
            out += value[i++];

        const auto digits = i;
        while (i < value.size() && isDigit (value[i]))
            ++i;

        auto run = value.substr (digits, i - digits);
        const auto significant = run.find_first_not_of ('0');
        if (significant != std::string_view::npos && run.size() - significant > 9)
            run = "999999999";

        out += run;
    }

    return out;
}
}
