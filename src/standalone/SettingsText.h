#pragma once

#include <string_view>

// Decides, before the framework's XML parser sees it, whether the standalone
// program's settings file, or a value taken from it, is text the program
// could have written. The parser can loop for ever on a few malformed
// constructs (a processing instruction inside an element, for one), and it
// parses every value again when the file is saved, so a hand-edited or
// half-synced file must never reach it unscreened. Plain C++: no framework
// code.
namespace SettingsText
{
// Files larger than this are not the program's (its own hold a few kB).
constexpr size_t longestFile = 1 << 20;

// True only for: strict UTF-8 of XML characters, at most longestFile bytes;
// an optional XML declaration; then one PROPERTIES element holding only VALUE
// elements, each with a name attribute and either a val attribute or exactly
// one element (the form the framework's writer uses for a value that is
// itself XML). Elements nest at most a few levels and hold nothing but
// elements and white space; attributes are distinct names with quoted values
// holding the five named entities and decimal or hexadecimal character
// references of XML characters. A val attribute whose text holds '<' must
// itself be such an element (the writer parses every value again).
bool isSettingsDocument (std::string_view text);

// One element as above, with white space around it: the form of a value
// that is XML, as the framework stores it after reading the file.
bool isElementText (std::string_view text);

// The audio device set-up: an element named DEVICESETUP.
bool isDeviceSetup (std::string_view value);

// The plug-in's saved state: "<size>.<base-64>" in the framework's own
// alphabet, whose size is a plain number that the encoded text can fill (the
// framework's decoder allocates the size as written: "-1.AB" would throw,
// "2000000000.AB" take gigabytes).
bool isSavedState (std::string_view value);
}
