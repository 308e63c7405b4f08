// The built LV2 bundle through the lilv test host, side by side with the
// built VST3 bundle through the framework's VST3 hosting: the same parameters,
// and the same output bit for bit for the same input, block sizes, announced
// maximum block size and parameter changes.
#include "Lv2Fixture.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Lv2Fixture;

namespace
{
juce::File vst3Bundle() { return juce::File (HUMBEL_BUILD_TREE_VST3); }

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (64) == name)
            return param;
    return nullptr;
}

const char* labelOf (const char* id)
{
    for (const auto& p : parameterNames)
        if (std::strcmp (p.id, id) == 0)
            return p.label;
    return "";
}

// Stereo material that keeps changing, in segments of 0.29 s: silence, low
// tone bursts, quiet noise, loud noise bursts, a tone rising past full scale,
// clicks, and a mix of low tones with a tremolo; left and right differ.
struct Material
{
    Material (double rate, double seconds)
    {
        const auto frames = (size_t) (rate * seconds);
        left.resize (frames);
        right.resize (frames);
        uint32_t seed = 0x1234567u;
        const auto noise = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return (float) ((double) (seed >> 8) / (double) (1u << 23) - 1.0);
        };
        constexpr double twoPi = 2.0 * 3.141592653589793;

        for (size_t i = 0; i < frames; ++i)
        {
            const double t = (double) i / rate;
            const double local = std::fmod (t, 0.29);
            const double l = t, r = t + 0.0031;
            float a = 0.0f, b = 0.0f;

            switch ((int) (t / 0.29) % 7)
            {
                case 0: break;
                case 1:
                {
                    const double envelope = std::min (1.0, local / 0.005) * std::exp (-local * 8.0);
                    a = (float) (0.9 * envelope * (std::sin (twoPi * 50.0 * l) + 0.4 * std::sin (twoPi * 100.0 * l)));
                    b = (float) (0.8 * envelope * std::sin (twoPi * 50.0 * r));
                    break;
                }
                case 2: a = 0.002f * noise(); b = 0.002f * noise(); break;
                case 3:
                {
                    const bool on = std::fmod (local, 0.06) < 0.015;
                    a = on ? 0.95f * noise() : 0.0f;
                    b = on ? 0.9f * noise() : 0.01f * noise();
                    break;
                }
                case 4:
                {
                    const double level = 0.01 + 1.39 * local / 0.29;
                    a = (float) (level * std::sin (twoPi * 35.0 * l));
                    b = (float) (level * std::sin (twoPi * 35.0 * r + 0.5));
                    break;
                }
                case 5:
                    a = i % (size_t) (rate * 0.007) == 0 ? 1.0f : 0.0f;
                    b = i % (size_t) (rate * 0.011) == 0 ? -1.0f : 0.0f;
                    break;
                default:
                {
                    const double tremolo = 0.75 + 0.25 * std::sin (twoPi * 4.0 * t);
                    a = (float) (0.5 * tremolo * (std::sin (twoPi * 41.0 * l) + std::sin (twoPi * 62.0 * l) + 0.5 * std::sin (twoPi * 93.0 * l)));
                    b = (float) (0.5 * tremolo * (std::sin (twoPi * 41.0 * r + 1.0) + std::sin (twoPi * 62.0 * r)));
                    break;
                }
            }

            left[i] = a;
            right[i] = b;
        }
    }

    std::vector<float> left, right;
};

// The settings in force from every half second on; a host sends only what
// changed, at the start of the block in which the change falls.
using Settings = std::vector<std::pair<const char*, float>>;
const Settings automation[] = {
    {},
    { { "dbMain", 0.25f } },
    { { "dbBoost", 1.0f }, { "dbBassOn", 0.0f }, { "dbMain", 0.6f } },
    { { "dbEnable", 0.0f } },
    { { "dbEnable", 1.0f }, { "dbMain", 0.0f }, { "dbBoost", 0.0f }, { "dbBassOff", 1.0f } },
    { { "dbMain", 0.731f }, { "dbBassOn", 1.0f }, { "dbBassOff", 0.0f } },
    { { "dbBoost", 1.0f }, { "dbMain", 0.999f } },
    { { "dbBoost", 0.0f }, { "dbMain", 1.0f } },
};

struct Config
{
    double rate;
    int maxBlock;
    std::vector<int> blocks;   // repeated until the material ends
};

std::string describe (const Config& c)
{
    std::string s = std::to_string ((int) c.rate) + " Hz, maximum " + std::to_string (c.maxBlock) + ", blocks";
    for (int n : c.blocks)
        s += " " + std::to_string (n);
    return s;
}
} // namespace

TEST (Lv2AndVst3, PublishTheSameParameters)
{
    juce::String error;
    auto vst3 = PluginHost::load (vst3Bundle(), 48000.0, 512, error);
    ASSERT_NE (nullptr, vst3) << error;

    const auto world = builtBundleWorld();
    const auto lv2 = world->writableParameters (pluginUri);
    ASSERT_EQ (5u, lv2.size());

    int compared = 0;
    for (auto* p : vst3->getParameters())
    {
        // The framework's own VST3 bypass: LV2 hosts get the plug-in's
        // lv2:enabled port instead.
        if (p->getName (64) == "Bypass")
            continue;

        const auto name = p->getName (64).toStdString();
        const auto it = std::find_if (lv2.begin(), lv2.end(), [&] (const auto& q) { return q.label == name; });
        ASSERT_NE (lv2.end(), it) << name;
        ++compared;

        // Every range is 0..1, so the plain value of either format is the
        // VST3's normalised one.
        EXPECT_EQ (0.0f, it->minimum) << name;
        EXPECT_EQ (1.0f, it->maximum) << name;
        EXPECT_EQ (p->getDefaultValue(), it->defaultValue) << name;

        if (p->getNumSteps() == 2)
        {
            ASSERT_EQ (2u, it->scalePoints.size()) << name;
            for (const auto& point : it->scalePoints)
                EXPECT_EQ (p->getText (point.value, 64).toStdString(), point.label) << name << " at " << point.value;
        }
        else
        {
            // Level: the VST3 shows two decimals; LV2 has no text for a
            // continuous property, hosts print the number themselves.
            EXPECT_EQ (juce::String ("0.50"), p->getText (0.5f, 64));
            EXPECT_TRUE (it->scalePoints.empty()) << name;
        }
    }
    EXPECT_EQ (5, compared);
}

TEST (Lv2AndVst3, RenderBitIdenticallyForTheSameBlocksAndMaximum)
{
    // Ardour announces 8192 to LV2 plug-ins and runs its engine's blocks;
    // odd sizes up to the maximum; a small maximum announced as well.
    const Config configs[] = {
        { 48000.0, 8192, { 8192 } },
        { 48000.0, 8192, { 512 } },
        { 44100.0, 8192, { 1, 17, 441, 8191, 3, 4097, 1000, 8192, 255, 2 } },
        { 44100.0, 8192, { 64 } },
        { 96000.0, 1024, { 1024, 333, 1 } },
    };
    constexpr double seconds = 4.0;

    const auto world = builtBundleWorld();
    juce::String error;
    const auto description = PluginHost::describe (vst3Bundle(), error);
    ASSERT_NE (nullptr, description) << error;

    for (const auto& config : configs)
    {
        SCOPED_TRACE (describe (config));
        const Material material (config.rate, seconds);
        const auto frames = material.left.size();

        auto vst3 = PluginHost::load (*description, config.rate, config.maxBlock, error);
        ASSERT_NE (nullptr, vst3) << error;
        vst3->prepareToPlay (config.rate, config.maxBlock);

        Lv2TestHost::Instance lv2 (*world, pluginUri, config.rate, config.maxBlock);
        ASSERT_TRUE (lv2.valid());

        std::vector<float> lv2Left (frames), lv2Right (frames);
        juce::AudioBuffer<float> block (2, config.maxBlock);
        juce::MidiBuffer midi;
        int step = 0, blocks = 0, differing = 0, changed = 0;
        std::string firstDifference;

        for (size_t start = 0, b = 0; start < frames; ++b)
        {
            const int n = (int) std::min<size_t> ((size_t) config.blocks[b % config.blocks.size()], frames - start);

            // The automation step in which this block starts.
            for (; step < (int) std::size (automation) && (double) start >= step * 0.5 * config.rate; ++step)
                for (const auto& [id, value] : automation[step])
                {
                    parameterNamed (*vst3, labelOf (id))->setValueNotifyingHost (value);
                    lv2.setParameter (property (id), value);
                }

            block.setSize (2, n, false, false, true);
            block.copyFrom (0, 0, material.left.data() + start, n);
            block.copyFrom (1, 0, material.right.data() + start, n);
            vst3->processBlock (block, midi);

            const float* in[] = { material.left.data() + start, material.right.data() + start };
            float* out[] = { lv2Left.data() + start, lv2Right.data() + start };
            lv2.run (in, out, n);

            for (int c = 0; c < 2; ++c)
            {
                const float* v = block.getReadPointer (c);
                const float* l = out[c];
                if (std::memcmp (v, l, sizeof (float) * (size_t) n) != 0)
                {
                    if (differing++ == 0)
                    {
                        int i = 0;
                        while (v[i] == l[i] || (std::isnan (v[i]) && std::isnan (l[i])))
                            ++i;
                        firstDifference = "block " + std::to_string (b) + " channel " + std::to_string (c) + " frame "
                                          + std::to_string (start + (size_t) i) + ": VST3 " + std::to_string (v[i])
                                          + ", LV2 " + std::to_string (l[i]);
                    }
                }
                if (std::memcmp (in[c], l, sizeof (float) * (size_t) n) != 0)
                    ++changed;
            }

            start += (size_t) n;
            ++blocks;
        }

        EXPECT_EQ (0, differing) << firstDifference;
        EXPECT_GT (changed, blocks / 2) << "the effect is at work in most blocks";
        std::printf ("%s: %d blocks, %zu frames; channel-blocks differing %d\n", describe (config).c_str(), blocks,
                     frames, differing);
        vst3->releaseResources();
    }
}
