#include "SettingsText.h"

#include "plugin/XmlSubset.h"

#include <string>
#include <vector>

namespace SettingsText
{
namespace
{
using namespace XmlSubset;

// The program's own files nest PROPERTIES > VALUE > DEVICESETUP > MIDIINPUT.
constexpr int deepestNesting = 6;

bool isXmlCodePoint (std::uint32_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff)
        || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

// Attribute value content: no markup but the five named entities and
// character references of XML characters, at most seven digits (the
// framework's writer uses decimal ones for everything but plain ASCII).
// With decoded given, the value's text is appended to it, one byte for each
// ASCII character (all that matters here is where '<' ends up).
bool isValueText (std::string_view value, std::string* decoded = nullptr)
{
    for (size_t i = 0; i < value.size(); ++i)
    {
        char c = value[i];

        if (c == '<')
            return false;

        if (c == '&')
        {
            const auto after = value.substr (i + 1);
            const auto end = after.find (';');
            if (end == std::string_view::npos)
                return false;

            const auto entity = after.substr (0, end);
            i += end + 1;

            if (equalsIgnoringCase (entity, "amp"))       c = '&';
            else if (equalsIgnoringCase (entity, "lt"))   c = '<';
            else if (equalsIgnoringCase (entity, "gt"))   c = '>';
            else if (equalsIgnoringCase (entity, "quot")) c = '"';
            else if (equalsIgnoringCase (entity, "apos")) c = '\'';
            else if (entity.size() >= 2 && entity[0] == '#')
            {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const auto digits = entity.substr (hex ? 2 : 1);
                if (digits.empty() || digits.size() > 7)
                    return false;

                std::uint32_t code = 0;
                for (const char d : digits)
                {
                    int v = -1;
                    if (isDigit (d))                         v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')    v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')    v = d - 'A' + 10;
                    if (v < 0)
                        return false;
                    code = code * (hex ? 16u : 10u) + (std::uint32_t) v;
                }

                if (! isXmlCodePoint (code))
                    return false;
                c = code < 0x80 ? (char) code : '?';
            }
            else
            {
                return false;
            }
        }

        if (decoded != nullptr)
            decoded->push_back (c);
    }
    return true;
}

bool element (Reader& in, int depth, bool isValue);

// The attributes up to the end of a start tag: whether the element is empty
// ("/>") or has content (">"). Names must be distinct.
bool attributes (Reader& in, bool& empty, std::vector<std::pair<std::string_view, std::string_view>>& found)
{
    for (;;)
    {
        const bool separated = in.space();

        if (in.literal ("/>")) { empty = true;  break; }
        if (in.literal (">"))  { empty = false; break; }

        std::string_view attribute, value;
        if (! (separated && in.name (attribute) && in.equalsSign() && in.quoted (value, [] (std::string_view v) { return isValueText (v); })))
            return false;

        for (const auto& [name, v] : found)
            if (name == attribute)
                return false;

        found.emplace_back (attribute, value);
    }
    return true;
}

// The content of an element, white space and elements only, up to its end tag.
bool content (Reader& in, std::string_view tag, int depth, int& children)
{
    for (;;)
    {
        in.space();

        if (in.literal ("</"))
        {
            std::string_view closing;
            if (! (in.name (closing) && closing == tag))
                return false;
            in.space();
            return in.literal (">");
        }

        if (! element (in, depth + 1, false))
            return false;
        ++children;
    }
}

// <name attributes/> or <name attributes> elements </name>. A VALUE element
// (isValue) needs a name attribute, and either a val attribute or one element.
bool element (Reader& in, int depth, bool isValue)
{
    std::string_view tag;
    if (depth > deepestNesting || ! (in.literal ("<") && in.name (tag)))
        return false;

    bool empty = false;
    std::vector<std::pair<std::string_view, std::string_view>> found;
    if (! attributes (in, empty, found))
        return false;

    int children = 0;
    if (! empty && ! content (in, tag, depth, children))
        return false;

    if (! isValue)
        return true;

    const std::pair<std::string_view, std::string_view>* name = nullptr;
    const std::pair<std::string_view, std::string_view>* val = nullptr;
    for (const auto& a : found)
    {
        if (a.first == "name") name = &a;
        else if (a.first == "val") val = &a;
    }

    if (name == nullptr)
        return false;

    if (val == nullptr)
        return children == 1;

    if (children != 0)
        return false;

    // Saving parses every value again: one that holds markup must be markup
    // this screen passes.
    std::string text;
    isValueText (val->second, &text);
    return text.find ('<') == std::string::npos || isElementText (text);
}

// <PROPERTIES> VALUE elements </PROPERTIES>, or an empty PROPERTIES.
bool propertiesElement (Reader& in)
{
    if (! (in.literal ("<PROPERTIES")))
        return false;

    bool empty = false;
    std::vector<std::pair<std::string_view, std::string_view>> found;
    if (! attributes (in, empty, found) || ! found.empty())
        return false;

    if (empty)
        return true;

    for (;;)
    {
        in.space();

        if (in.literal ("</PROPERTIES"))
        {
            in.space();
            return in.literal (">");
        }

        if (in.rest().substr (0, 6) != "<VALUE" || ! element (in, 2, true))
            return false;
    }
}
} // namespace

bool isSettingsDocument (std::string_view text)
{
    if (text.empty() || text.size() > longestFile || ! isXmlCharacters (text))
        return false;

    Reader in { text };

    if (in.rest().substr (0, 5) == "<?xml" && ! declaration (in))
        return false;

    in.space();
    if (! propertiesElement (in))
        return false;

    in.space();
    return in.atEnd();
}

bool isElementText (std::string_view text)
{
    if (text.empty() || text.size() > longestFile || ! isXmlCharacters (text))
        return false;

    Reader in { text };
    in.space();
    if (! element (in, 3, false))
        return false;

    in.space();
    return in.atEnd();
}

bool isDeviceSetup (std::string_view value)
{
    const auto start = value.find_first_not_of (" \t\r\n");
    return isElementText (value) && start != std::string_view::npos
        && value.substr (start, 12) == "<DEVICESETUP" && (value.size() == start + 12 || ! isNameChar (value[start + 12]));
}

bool isSavedState (std::string_view value)
{
    const auto dot = value.find ('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 9)
        return false;

    long long size = 0;
    for (const char c : value.substr (0, dot))
    {
        if (! isDigit (c))
            return false;
        size = size * 10 + (c - '0');
    }

    constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto encoded = value.substr (dot + 1);
    if (encoded.find_first_not_of (alphabet) != std::string_view::npos)
        return false;

    return size * 8 <= (long long) encoded.size() * 6;
}
}
