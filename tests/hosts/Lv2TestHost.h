#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A small LV2 host on lilv, as a host application sees a plug-in: it finds
// bundles on LV2_PATH, reads the plug-in's Turtle, instantiates it with the
// features it requires (URID map and unmap, bounded block length, options
// with the maximum block length), sets its parameters through the control
// atom port, runs blocks and saves and restores state and presets with lilv's
// state API. It shares no code with the plug-in's framework, and this header
// names nothing of lilv's either, so a test may include it next to the
// framework's headers.
namespace Lv2TestHost
{
struct ScalePoint
{
    std::string label;
    float value = 0.0f;
};

// A patch:writable property of the plug-in as its Turtle describes it.
struct Parameter
{
    std::string uri;
    std::string label;
    std::string range;   // URI of rdfs:range
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
    bool hasMinimum = false, hasMaximum = false, hasDefault = false;
    std::vector<ScalePoint> scalePoints;
};

class Instance;

class World
{
public:
    // Loads every bundle on LV2_PATH, as the environment gives it.
    World();
    ~World();

    bool hasPlugin (const std::string& uri) const;
    std::vector<Parameter> writableParameters (const std::string& pluginUri) const;

    // The plug-in's maintainer e-mail IRI as lilv resolves it (empty if none).
    std::string authorEmail (const std::string& pluginUri) const;

    // Audio ports, and the URIs of the presets that apply to the plug-in with
    // their labels.
    int audioPorts (const std::string& pluginUri, bool input) const;
    std::vector<std::pair<std::string, std::string>> presets (const std::string& pluginUri) const;

    // The preset's state as lilv loads it, written out as Turtle.
    std::string presetAsTurtle (const std::string& presetUri) const;

    uint32_t map (const std::string& uri);
    std::string unmap (uint32_t urid) const;

    struct Impl;
    Impl& impl() { return *pimpl; }

    World (const World&) = delete;
    World& operator= (const World&) = delete;

private:
    std::unique_ptr<Impl> pimpl;
};

// One instantiated stereo plug-in with its ports connected: two audio inputs
// and outputs, the control atom ports, the latency output and the
// free-wheeling and enabled inputs.
class Instance
{
public:
    // Instantiates by URI; valid() is false if lilv or the plug-in refused.
    Instance (World& world, const std::string& pluginUri, double sampleRate, int maxBlockLength);
    ~Instance();

    bool valid() const;

    // Queues a patch:Set of the property for the next run() (at frame 0).
    void setParameter (const std::string& propertyUri, float value);

    // Runs one block of n frames (at most the maximum block length). Reads
    // two input channels, writes two output channels. Allocates nothing.
    void run (const float* const* inputs, float* const* outputs, int n);

    // The patch:Set messages the plug-in wrote during the last run().
    std::vector<std::pair<std::string, float>> lastOutputSets() const;

    // lilv's state API: the whole state written as Turtle (as a host saves a
    // session), and restored from such text. Restoring returns false if lilv
    // could not read the text.
    std::string saveState();
    bool restoreState (const std::string& turtle);

    // Loads a preset from the world as hosts do when the user picks it.
    bool loadPreset (const std::string& presetUri);

    // The plug-in's state properties as its state interface stores them:
    // key URI to value (strings and numbers as text).
    std::map<std::string, std::string> storedProperties();

    // The same call with a store function that keeps nothing and allocates
    // nothing: the number of properties stored.
    int storeAndDiscard();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> pimpl;
};

// Whether the process maps a file whose path ends with the given text.
bool isMapped (const std::string& pathSuffix);

// Threads of this process.
int threadCount();
}
