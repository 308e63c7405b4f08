#pragma once

#include "Lv2TestHost.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

// The LV2 bundle of the build tree, found the way hosts find bundles: through
// LV2_PATH, pointed at the build tree's LV2 folder only, so neither an
// installed copy in ~/.lv2 nor a packaged one in /usr/lib/lv2 can answer for
// the plug-in's URI.
namespace Lv2Fixture
{
inline const std::string pluginUri = HUMBEL_LV2_URI;

// Parameters are the plug-in's properties, named after their IDs: what hosts
// store automation and sessions under, so they must stay as they are.
inline std::string property (const char* id) { return pluginUri + ":" + id; }

inline std::unique_ptr<Lv2TestHost::World> builtBundleWorld()
{
    ::setenv ("LV2_PATH", HUMBEL_BUILD_TREE_LV2, 1);
    return std::make_unique<Lv2TestHost::World>();
}

// The five parameters by ID and label.
struct ParameterName
{
    const char* id;
    const char* label;
};

inline constexpr ParameterName parameterNames[] = {
    { "dbEnable", "Enable" }, { "dbMain", "Level" }, { "dbBassOff", "Bass Off" },
    { "dbBassOn", "Bass On" }, { "dbBoost", "Bass Boost" },
};
}

namespace Lv2Fixture
{
// The plug-in's LV2 state property holds its state block as text: the block's
// size in decimal, a dot, then the bytes six bits a character, least
// significant bits first, in the alphabet below.
inline const std::string stateAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

inline std::string encodeStateString (const std::string& bytes)
{
    std::string out = std::to_string (bytes.size()) + ".";
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : bytes)
    {
        bits |= (uint32_t) c << count;
        for (count += 8; count >= 6; count -= 6, bits >>= 6)
            out.push_back (stateAlphabet[bits & 63]);
    }
    if (count > 0)
        out.push_back (stateAlphabet[bits & 63]);
    return out;
}

// Empty for text that is not in that form.
inline std::string decodeStateString (const std::string& text)
{
    const auto dot = text.find ('.');
    if (dot == 0 || dot == std::string::npos || dot > 9 || text.find_first_not_of ("0123456789") < dot)
        return {};

    const auto size = std::stoul (text.substr (0, dot));
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = dot + 1; i < text.size() && out.size() < size; ++i)
    {
        const auto index = stateAlphabet.find (text[i]);
        if (index == std::string::npos)
            continue;
        bits |= (uint32_t) index << count;
        for (count += 6; count >= 8 && out.size() < size; count -= 8, bits >>= 8)
            out.push_back ((char) (bits & 0xff));
    }
    return out.size() == size ? out : std::string();
}

// The plug-in's settings as its state interface stores them right now: the
// attributes of its settings document, name to text. Empty if the store is
// not readable.
inline std::map<std::string, std::string> settingsOf (Lv2TestHost::Instance& instance)
{
    std::map<std::string, std::string> result;
    const auto stored = instance.storedProperties();
    const auto it = stored.find (pluginUri + ":StateString");
    if (it == stored.end())
        return result;

    const auto block = decodeStateString (it->second);
    const auto begin = block.find ("<MYPLUGINSETTINGS ");
    const auto end = block.find ("/>", begin);
    if (block.compare (0, 4, "VC2!") != 0 || begin == std::string::npos || end == std::string::npos)
        return result;

    auto text = block.substr (begin + 18, end - begin - 18);
    for (size_t pos = 0;;)
    {
        const auto equals = text.find ("=\"", pos);
        const auto close = text.find ('"', equals + 2);
        if (equals == std::string::npos || close == std::string::npos)
            break;
        auto name = text.substr (pos, equals - pos);
        name.erase (0, name.find_first_not_of (' '));
        result[name] = text.substr (equals + 2, close - equals - 2);
        pos = close + 1;
    }
    return result;
}
}
