#pragma once

#include <juce_core/juce_core.h>

// Per-user choices about the window, kept in a small file of the user's own
// (never in a host's session, so every session opens the same way for that
// user): $XDG_CONFIG_HOME/Humbel/window.settings, or ~/.config/Humbel/ when
// XDG_CONFIG_HOME is unset. One "key=value" per line.
//
// A missing, unreadable or damaged file reads as the defaults.
namespace UserSettings
{
// The zooms the window offers, in percent.
constexpr int zoomChoices[] = { 100, 150, 200 };

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when that
// is unset or not an absolute path (a relative one is invalid, XDG says).
juce::File configFolder();

juce::File file();

// The saved zoom, or 100 when none of the choices is saved.
int loadZoomPercent();

// Saves the zoom (one of the choices), keeping the file's other lines. False
// if the file could not be written.
bool saveZoomPercent (int percent);

bool isZoomChoice (int percent);
}
