#pragma once

// A small, plainly well-formed subset of XML, recognised before the
// framework's XML parser is allowed to see a text: that parser trusts its
// input (it steps over multi-byte sequences by their lead byte, loops or
// reads past the end on several malformed constructs). The pieces shared by
// the plug-in's state block and the standalone program's settings file.
// Plain C++: no framework code.
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace XmlSubset
{
// Every byte sequence is strict UTF-8 (no overlong forms, surrogates,
// truncated sequences or code points above U+10FFFF) and every character is
// one XML allows: no control characters but tab, line feed and carriage
// return (so no zero byte), no U+FFFE or U+FFFF.
inline bool isXmlCharacters (std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* const end = p + text.size();

    while (p < end)
    {
        const unsigned b = *p;

        if (b < 0x80)
        {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
                return false;
            ++p;
            continue;
        }

        // The allowed range of the second byte is narrower after some lead
        // bytes: that is what rules out overlong forms, surrogates and code
        // points beyond U+10FFFF.
        std::ptrdiff_t extra = 0;
        std::uint32_t code = 0;
        unsigned low = 0x80, high = 0xbf;

        if (b >= 0xc2 && b <= 0xdf)      { extra = 1; code = b & 0x1f; }
        else if (b >= 0xe0 && b <= 0xef) { extra = 2; code = b & 0x0f; low = b == 0xe0 ? 0xa0 : 0x80; high = b == 0xed ? 0x9f : 0xbf; }
        else if (b >= 0xf0 && b <= 0xf4) { extra = 3; code = b & 0x07; low = b == 0xf0 ? 0x90 : 0x80; high = b == 0xf4 ? 0x8f : 0xbf; }
        else return false;

        if (end - p - 1 < extra)
            return false;

        for (std::ptrdiff_t k = 1; k <= extra; ++k)
        {
            const unsigned c = p[k];
            if (c < (k == 1 ? low : 0x80u) || c > (k == 1 ? high : 0xbfu))
                return false;
            code = (code << 6) | (c & 0x3f);
        }

        if (code == 0xfffe || code == 0xffff)
            return false;

        p += 1 + extra;
    }

    return true;
}

inline char lower (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

inline bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return lower (x) == lower (y); });
}

inline bool isNameStart (char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
inline bool isNameChar (char c)  { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
inline bool isDigit (char c)     { return c >= '0' && c <= '9'; }

// A cursor over the text; every step either consumes what it recognises or
// leaves the position where it was.
struct Reader
{
    std::string_view text;
    size_t pos = 0;

    bool atEnd() const { return pos == text.size(); }
    std::string_view rest() const { return text.substr (pos); }

    // XML white space: space, tab, line feed, carriage return.
    bool space()
    {
        const auto start = pos;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
        return pos > start;
    }

    bool literal (std::string_view s)
    {
        if (rest().substr (0, s.size()) != s)
            return false;
        pos += s.size();
        return true;
    }

    // ASCII names only: the characters both XML and the framework's parser
    // take as name characters.
    bool name (std::string_view& out)
    {
        if (atEnd() || ! isNameStart (text[pos]))
            return false;
        const auto start = pos;
        while (pos < text.size() && isNameChar (text[pos]))
            ++pos;
        out = text.substr (start, pos - start);
        return true;
    }

    bool equalsSign()
    {
        space();
        if (! literal ("="))
            return false;
        space();
        return true;
    }

    // A quoted value: its content (without the quotes), checked by valid().
    template <typename Check>
    bool quoted (std::string_view& out, Check&& valid)
    {
        if (atEnd() || (text[pos] != '"' && text[pos] != '\''))
            return false;
        const auto quote = text[pos];
        const auto close = text.find (quote, pos + 1);
        if (close == std::string_view::npos)
            return false;
        out = text.substr (pos + 1, close - pos - 1);
        if (! valid (out))
            return false;
        pos = close + 1;
        return true;
    }

    // S name Eq "value", as a whole or not at all.
    template <typename Check>
    bool pseudoAttribute (std::string_view wanted, Check&& valid)
    {
        const auto start = pos;
        std::string_view n, v;
        if (space() && name (n) && n == wanted && equalsSign() && quoted (v, valid))
            return true;
        pos = start;
        return false;
    }
};

// Attribute value content: no markup but the five named entities, which the
// framework's parser reads regardless of letter case.
inline bool isAttributeValue (std::string_view value)
{
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '<')
            return false;

        if (value[i] == '&')
        {
            const auto after = value.substr (i + 1);
            bool named = false;
            for (std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (equalsIgnoringCase (after.substr (0, entity.size()), entity))
                {
                    named = true;
                    i += entity.size();
                    break;
                }
            }
            if (! named)
                return false;
        }
    }
    return true;
}

// <?xml version="1.x" encoding="UTF-8" standalone="yes"?>, the last two optional.
inline bool declaration (Reader& in)
{
    auto version = [] (std::string_view v)
    {
        return v.size() > 2 && v.substr (0, 2) == "1." && std::all_of (v.begin() + 2, v.end(), isDigit);
    };
    auto utf8 = [] (std::string_view v) { return equalsIgnoringCase (v, "UTF-8"); };
    auto yesNo = [] (std::string_view v) { return v == "yes" || v == "no"; };

    if (! (in.literal ("<?xml") && in.pseudoAttribute ("version", version)))
        return false;

    in.pseudoAttribute ("encoding", utf8);
    in.pseudoAttribute ("standalone", yesNo);
    in.space();
    return in.literal ("?>");
}

}
