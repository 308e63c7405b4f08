/*
 * Wraps lilv as a small LV2 host for the tests. World loads every bundle on LV2_PATH and answers
 * questions about a plug-in's Turtle: ports, patch:writable parameters, presets and author. It
 * also owns the URID map that all its instances share under one mutex. Instance instantiates one
 * plug-in, connects its atom and control ports once and its audio ports on each run, and forges
 * parameter changes into an input sequence that stays open until run() closes it. State goes out
 * and in through lilv's state API or straight through the plug-in's state interface, and two free
 * functions read /proc for mapped libraries and live threads.
 */
#include "Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dirent.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <unordered_map>

namespace Lv2TestHost
{
namespace
{
// Predicate URIs with no constant in the LV2 headers included above, used to read labels, ranges
// and scale-point values.
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";
}

// ----------------------------------------------------------------------------
struct World::Impl
{
    Impl()
    {
        // The world must exist before any instance, because every instance keeps a reference to it
        // and maps its URIDs through it.
        world = lilv_world_new();
        // Loads every bundle on LV2_PATH, which the fixture points at the build tree only, so the
        // plug-in's URI can resolve to the built bundle alone.
        lilv_world_load_all (world);

        // Both features carry this object as their handle, so the lambdas can reach map() and
        // unmap(); the Impl must therefore stay at one address, which the unique_ptr in World
        // keeps.
        mapFeature = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Impl*> (h)->map (std::string (uri)); } };
        unmapFeature = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<Impl*> (h)->unmap (urid); } };
    }

    ~Impl() { lilv_world_free (world); }

    // Allocates only for a URI not seen before.
    uint32_t map (const std::string& uri)
    {
        // The lock lets instances on other threads, such as the allocation test's audio thread,
        // map URIs while this thread does too.
        const std::lock_guard<std::mutex> lock (mutex);
        if (const auto it = ids.find (uri); it != ids.end())
            return it->second;

        // URIDs are 1-based positions in uris: the first URI mapped gets 1, the third gets 3, so 0
        // is never handed out.
        uris.emplace_back (uri);
        // The key is a second copy of the string, so a URI already seen is found by lookup and
        // never appended twice.
        return ids[uris.back()] = (uint32_t) uris.size();
    }

    const char* unmap (uint32_t urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Rejects 0 and any id past the last one mapped; for example, with three URIs mapped, ids
        // 1 to 3 unmap and 4 gives nullptr.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    // An owned node that frees itself.
    struct Node
    {
        // Takes ownership of a node from lilv's constructors; with copying deleted, a Node can
        // only be built in place, as uri() returns it.
        Node (LilvNode* n) : node (n) {}
        ~Node() { lilv_node_free (node); }
        Node (const Node&) = delete;
        // Converts implicitly, so a Node can be passed wherever lilv takes a const node.
        operator const LilvNode*() const { return node; }
        LilvNode* node;
    };

    // The returned node lives until the end of the caller's full expression or the caller's local,
    // so it is held in a named const before its pointer is used.
    Node uri (const std::string& text) const { return lilv_new_uri (world, text.c_str()); }

    const LilvPlugin* plugin (const std::string& pluginUri) const
    {
        const Node node = uri (pluginUri);
        const auto* p = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
        if (p != nullptr)
            lilv_plugin_get_num_ports (p);   // loads the plug-in's data files
        return p;
    }

    // The single object of (subject, predicate), if any.
    const LilvNode* get (const LilvNode* subject, const char* predicate, LilvNode*& owner) const
    {
        // The caller frees owner after each call, even when it is null; the pointer returned is
        // owner itself, so it is valid only until then.
        const Node p = uri (predicate);
        // lilv_world_get with a null object asks for any single object of the pair, so a property
        // with several labels yields only one of them.
        owner = lilv_world_get (world, subject, p, nullptr);
        return owner;
    }

    LilvWorld* world = nullptr;
    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};

private:
    std::mutex mutex;
    std::deque<std::string> uris;   // stable addresses for unmap()
    std::unordered_map<std::string, uint32_t> ids;
};

World::World() : pimpl (std::make_unique<Impl>()) {}
World::~World() = default;

bool World::hasPlugin (const std::string& uri) const { return pimpl->plugin (uri) != nullptr; }

std::vector<Parameter> World::writableParameters (const std::string& pluginUri) const
{
    std::vector<Parameter> result;
    // Returns an empty list for an unknown URI; calling plugin() first also loads the data files,
    // so the queries below can see the plug-in's Turtle.
    if (pimpl->plugin (pluginUri) == nullptr)
        return result;

    const auto subject = pimpl->uri (pluginUri);
    const auto writable = pimpl->uri (LV2_PATCH__writable);
    // Every property the plug-in declares as patch:writable; the test finds them by URI rather
    // than relying on the order lilv lists them in.
    LilvNodes* properties = lilv_world_find_nodes (pimpl->world, subject, writable, nullptr);

    LILV_FOREACH (nodes, i, properties)
    {
        const LilvNode* property = lilv_nodes_get (properties, i);
        Parameter p;
        p.uri = lilv_node_as_uri (property);

        LilvNode* owner = nullptr;
        if (const auto* label = pimpl->get (property, rdfsLabel, owner))
            p.label = lilv_node_as_string (label);
        lilv_node_free (owner);

        if (const auto* range = pimpl->get (property, rdfsRange, owner))
            p.range = lilv_node_as_string (range);
        lilv_node_free (owner);

        // Each predicate is paired with the field to fill and its flag, so a bound that is missing
        // from the Turtle leaves its flag as it was and its value untouched.
        const std::pair<const char*, std::pair<float*, bool*>> numbers[] = {
            { LV2_CORE__minimum, { &p.minimum, &p.hasMinimum } },
            { LV2_CORE__maximum, { &p.maximum, &p.hasMaximum } },
            { LV2_CORE__default, { &p.defaultValue, &p.hasDefault } },
        };
        for (const auto& [predicate, target] : numbers)
        {
            if (const auto* value = pimpl->get (property, predicate, owner))
            {
                *target.first = lilv_node_as_float (value);
                *target.second = true;
            }
            lilv_node_free (owner);
        }

        const auto scalePoint = pimpl->uri (LV2_CORE__scalePoint);
        // Switch parameters list one node per scale point, each with its own label and rdf:value;
        // a continuous parameter has none, so the list stays empty.
        LilvNodes* points = lilv_world_find_nodes (pimpl->world, property, scalePoint, nullptr);
        LILV_FOREACH (nodes, j, points)
        {
            const LilvNode* point = lilv_nodes_get (points, j);
            ScalePoint sp;
            if (const auto* label = pimpl->get (point, rdfsLabel, owner))
                sp.label = lilv_node_as_string (label);
            lilv_node_free (owner);
            if (const auto* value = pimpl->get (point, rdfValue, owner))
                sp.value = lilv_node_as_float (value);
            lilv_node_free (owner);
            p.scalePoints.push_back (sp);
        }
        // Both node lists are owned here and freed once the loop has copied everything into plain
        // strings and floats.
        lilv_nodes_free (points);

        result.push_back (p);
    }

    lilv_nodes_free (properties);
    return result;
}

std::string World::authorEmail (const std::string& pluginUri) const
{
    const auto* p = pimpl->plugin (pluginUri);
    if (p == nullptr)
        return {};

    // Returns an empty string when the plug-in gives no email, rather than failing.
    LilvNode* email = lilv_plugin_get_author_email (p);
    std::string result = email != nullptr ? lilv_node_as_string (email) : "";
    lilv_node_free (email);
    return result;
}

int World::audioPorts (const std::string& pluginUri, bool input) const
{
    const auto* p = pimpl->plugin (pluginUri);
    if (p == nullptr)
        return -1;

    const auto audio = pimpl->uri (LV2_CORE__AudioPort);
    const auto direction = pimpl->uri (input ? LV2_CORE__InputPort : LV2_CORE__OutputPort);
    // The list of port classes is variadic and ends at nullptr, so a port must be both audio and
    // of the given direction to be counted.
    return (int) lilv_plugin_get_num_ports_of_class (p, (const LilvNode*) audio, (const LilvNode*) direction, nullptr);
}

std::vector<std::pair<std::string, std::string>> World::presets (const std::string& pluginUri) const
{
    std::vector<std::pair<std::string, std::string>> result;
    const auto* p = pimpl->plugin (pluginUri);
    if (p == nullptr)
        return result;

    const auto presetClass = pimpl->uri (LV2_PRESETS__Preset);
    // Resources that name this plug-in and are of the preset class; each is paired with its label,
    // or with an empty string if it has none.
    LilvNodes* related = lilv_plugin_get_related (p, presetClass);
    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get (related, i);
        // A preset's own file is loaded only on demand, so without this the label could not be
        // found.
        lilv_world_load_resource (pimpl->world, preset);
        LilvNode* owner = nullptr;
        const auto* label = pimpl->get (preset, rdfsLabel, owner);
        result.emplace_back (lilv_node_as_uri (preset), label != nullptr ? lilv_node_as_string (label) : "");
        lilv_node_free (owner);
    }
    lilv_nodes_free (related);
    return result;
}

std::string World::presetAsTurtle (const std::string& presetUri) const
{
    const auto node = pimpl->uri (presetUri);
    // Builds the preset's state from what the world already holds, without instantiating the
    // plug-in, so the Turtle shows exactly what the bundle ships.
    LilvState* state = lilv_state_new_from_world (pimpl->world, &pimpl->mapFeature, node);
    if (state == nullptr)
        return {};

    // The preset URI is used as the subject of the serialised state, and no base directory is
    // given.
    char* text = lilv_state_to_string (pimpl->world, &pimpl->mapFeature, &pimpl->unmapFeature, state,
                                       presetUri.c_str(), nullptr);
    std::string result = text != nullptr ? text : "";
    // Text allocated by lilv is released with lilv_free, after the copy into result.
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

uint32_t World::map (const std::string& uri) { return pimpl->map (uri); }

std::string World::unmap (uint32_t urid) const
{
    const char* uri = pimpl->unmap (urid);
    return uri != nullptr ? uri : "";
}

// ----------------------------------------------------------------------------
struct Instance::Impl
{
    // 64 KiB for each atom port, a size also announced to the plug-in as sequenceSize.
    static constexpr size_t atomBytes = 1 << 16;

    Impl (World::Impl& w, const std::string& pluginUri, double sampleRate, int maxBlock)
        : world (w), maxBlockLength (maxBlock)
    {
        plugin = world.plugin (pluginUri);
        // An unknown URI leaves instance null, so valid() reports false and the destructor does
        // nothing.
        if (plugin == nullptr)
            return;

        // Mapped once here, so that run(), setParameter() and lastOutputSets() map no new URIs
        // apart from property URIs they have not seen before.
        urids.atomInt = world.map (LV2_ATOM__Int);
        urids.atomFloat = world.map (LV2_ATOM__Float);
        urids.atomString = world.map (LV2_ATOM__String);
        urids.atomObject = world.map (LV2_ATOM__Object);
        urids.atomChunk = world.map (LV2_ATOM__Chunk);
        urids.atomSequence = world.map (LV2_ATOM__Sequence);
        urids.atomUrid = world.map (LV2_ATOM__URID);
        urids.patchSet = world.map (LV2_PATCH__Set);
        urids.patchProperty = world.map (LV2_PATCH__property);
        urids.patchValue = world.map (LV2_PATCH__value);

        // The options the plug-in requires: the largest block it will be
        // given, and the smallest, and the size of the atom buffers.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, world.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids.atomInt, &maxBlockLength };
        // The smallest block announced is 1, matching the smallest block the allocation test runs.
        options[1] = { LV2_OPTIONS_INSTANCE, 0, world.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t),
                       urids.atomInt, &minBlockLength };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, world.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t),
                       urids.atomInt, &sequenceSize };
        // An all-zero option ends the options array.
        options[3] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        featureList[0] = { LV2_URID__map, &world.mapFeature };
        featureList[1] = { LV2_URID__unmap, &world.unmapFeature };
        // Tells the plug-in that blocks stay between the announced bounds; the feature carries no
        // data.
        featureList[2] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        featureList[3] = { LV2_OPTIONS__options, options };
        for (size_t i = 0; i < 4; ++i)
            features[i] = &featureList[i];
        // The feature array must end with a null pointer; the same array is passed again when
        // state is saved or restored.
        features[4] = nullptr;

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        // Ports are connected before the forge is aimed at atomIn and before activation, because
        // connectPorts() is what sizes the atom buffers.
        connectPorts();
        lv2_atom_forge_init (&forge, &world.mapFeature);
        beginInputSequence();
        lilv_instance_activate (instance);
    }

    ~Impl()
    {
        if (instance != nullptr)
        {
            // Deactivation comes first, matching the activation at the end of the constructor.
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    void connectPorts()
    {
        const auto audio = world.uri (LV2_CORE__AudioPort);
        const auto control = world.uri (LV2_CORE__ControlPort);
        const auto atom = world.uri (LV2_ATOM__AtomPort);
        const auto input = world.uri (LV2_CORE__InputPort);

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        // One slot per port index, so &controlValues[i] can be handed to the plug-in; the vector
        // is never resized after this, so those addresses stay valid.
        controlValues.assign (numPorts, 0.0f);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, input);

            if (lilv_port_is_a (plugin, port, audio))
            {
                (isInput ? audioInputs : audioOutputs).push_back (i);
            }
            else if (lilv_port_is_a (plugin, port, atom))
            {
                auto& buffer = isInput ? atomIn : atomOut;
                // A buffer of uint64_t keeps atoms 8-byte aligned; 65536 bytes become 8192
                // elements.
                buffer.assign (atomBytes / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, i, buffer.data());
            }
            else if (lilv_port_is_a (plugin, port, control))
            {
                // Control inputs (free-wheeling, enabled) at their defaults.
                LilvNode* def = nullptr;
                lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
                // Only inputs take their default; control outputs start at 0 and are then written
                // by the plug-in.
                if (def != nullptr && isInput)
                    controlValues[i] = lilv_node_as_float (def);
                lilv_node_free (def);
                // Symbols are kept so that getPortValue in saveState() can answer lilv's per-port
                // questions.
                controlSymbols[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
                lilv_instance_connect_port (instance, i, &controlValues[i]);
            }
        }
    }

    void beginInputSequence()
    {
        // Restarts writing at the beginning of atomIn, which discards the events of the previous
        // run.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomBytes);
        // The sequence header stays open, so every setParameter() call up to the next run()
        // appends an event to it.
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }

    void run (const float* const* in, float* const* out, int n)
    {
        for (size_t c = 0; c < audioInputs.size(); ++c)
            lilv_instance_connect_port (instance, audioInputs[c], const_cast<float*> (in[c < 2 ? c : 1]));
        for (size_t c = 0; c < audioOutputs.size(); ++c)
            lilv_instance_connect_port (instance, audioOutputs[c], out[c < 2 ? c : 1]);

        // Closing the frame writes the sequence's final size, so the plug-in sees exactly the
        // events forged since the last run.
        lv2_atom_forge_pop (&forge, &sequenceFrame);

        // The output port's capacity, as the atom extension has the host say it.
        auto* output = reinterpret_cast<LV2_Atom*> (atomOut.data());
        output->type = urids.atomChunk;
        // The plug-in may write up to 65536 - 8 = 65528 bytes of events; this header must be reset
        // before every run, because the plug-in overwrites it with its own sequence.
        output->size = (uint32_t) (atomBytes - sizeof (LV2_Atom));

        lilv_instance_run (instance, (uint32_t) n);
        // Opening the next sequence right away is what lets setParameter() be called before the
        // next run().
        beginInputSequence();
    }

    std::string name (uint32_t urid) const
    {
        const char* uri = world.unmap (urid);
        return uri != nullptr ? uri : "";
    }

    World::Impl& world;
    // minBlockLength and sequenceSize are members, not literals, because the options point at
    // them.
    int32_t maxBlockLength, minBlockLength = 1, sequenceSize = (int32_t) atomBytes;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    struct
    {
        LV2_URID atomInt, atomFloat, atomString, atomObject, atomChunk, atomSequence, atomUrid;
        LV2_URID patchSet, patchProperty, patchValue;
    } urids {};

    LV2_Options_Option options[4] {};
    LV2_Feature featureList[4] {};
    const LV2_Feature* features[5] {};

    std::vector<uint32_t> audioInputs, audioOutputs;
    // atomOut keeps what the plug-in wrote during the latest run until the next run resets it,
    // which is what lastOutputSets() reads.
    std::vector<uint64_t> atomIn, atomOut;   // 64-bit aligned, as atoms must be
    std::vector<float> controlValues;
    std::map<std::string, uint32_t> controlSymbols;

    // The plug-in's own state interface, called with a store function of
    // the test's (lilv's state API goes through the same call).
    void saveThroughInterface (LV2_State_Store_Function store, LV2_State_Handle handle)
    {
        // Returns without calling store if the plug-in has no state interface.
        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (iface != nullptr)
            iface->save (lilv_instance_get_handle (instance), store, handle, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    }

    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequenceFrame {};
};

Instance::Instance (World& world, const std::string& pluginUri, double sampleRate, int maxBlockLength)
    : pimpl (std::make_unique<Impl> (world.impl(), pluginUri, sampleRate, maxBlockLength))
{
}

Instance::~Instance() = default;

bool Instance::valid() const { return pimpl->instance != nullptr; }

void Instance::setParameter (const std::string& propertyUri, float value)
{
    // Appends one patch:Set object at frame 0 to the open input sequence; it reaches the plug-in
    // only on the next run(), and several calls before one run all arrive in the order they were
    // made.
    auto& f = pimpl->forge;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&f, 0);
    lv2_atom_forge_object (&f, &object, 0, pimpl->urids.patchSet);
    lv2_atom_forge_key (&f, pimpl->urids.patchProperty);
    // Mapping takes the world's lock, and it allocates only the first time a property URI is seen.
    lv2_atom_forge_urid (&f, pimpl->world.map (propertyUri));
    lv2_atom_forge_key (&f, pimpl->urids.patchValue);
    lv2_atom_forge_float (&f, value);
    lv2_atom_forge_pop (&f, &object);
}

void Instance::run (const float* const* inputs, float* const* outputs, int n) { pimpl->run (inputs, outputs, n); }

std::vector<std::pair<std::string, float>> Instance::lastOutputSets() const
{
    std::vector<std::pair<std::string, float>> result;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (pimpl->atomOut.data());
    const auto& u = pimpl->urids;
    // If the plug-in wrote no sequence, the header is still the Chunk written before the run, so
    // nothing is reported.
    if (sequence->atom.type != u.atomSequence)
        return result;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != u.atomObject)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != u.patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, u.patchProperty, &property, u.patchValue, &value, 0);
        // Only patch:Set events whose property is a URID and whose value is a Float count;
        // anything else the plug-in sends is skipped.
        if (property != nullptr && value != nullptr && property->type == u.atomUrid && value->type == u.atomFloat)
            result.emplace_back (pimpl->name (reinterpret_cast<const LV2_Atom_URID*> (property)->body),
                                 reinterpret_cast<const LV2_Atom_Float*> (value)->body);
    }
    return result;
}

std::string Instance::saveState()
{
    auto& w = pimpl->world;
    // Captures nothing, so it converts to the plain function pointer lilv expects; it gets the
    // Impl through the user pointer instead.
    const auto getPortValue = [] (const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void*
    {
        auto* self = static_cast<Impl*> (user);
        const auto it = self->controlSymbols.find (symbol);
        if (it == self->controlSymbols.end())
            return nullptr;
        *size = sizeof (float);
        *type = self->urids.atomFloat;
        // The pointer refers to the live control slot, so lilv reads the value the plug-in
        // currently sees.
        return &self->controlValues[it->second];
    };

    // Saves through the plug-in's state interface with the same flags and features as
    // storedProperties(), and uses no directories, so no file paths are written.
    LilvState* state = lilv_state_new_from_instance (pimpl->plugin, pimpl->instance, &w.mapFeature, nullptr, nullptr,
                                                     nullptr, nullptr, getPortValue, pimpl.get(),
                                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, pimpl->features);
    if (state == nullptr)
        return {};

    char* text = lilv_state_to_string (w.world, &w.mapFeature, &w.unmapFeature, state, "urn:humbel:test:session", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

bool Instance::restoreState (const std::string& turtle)
{
    auto& w = pimpl->world;
    // Parses Turtle only; text that does not parse gives null, and nothing is restored.
    LilvState* state = lilv_state_new_from_string (w.world, &w.mapFeature, turtle.c_str());
    if (state == nullptr)
        return false;

    // true means only that lilv parsed the Turtle: what the plug-in does with the properties is
    // seen through storedProperties() or lastOutputSets().
    lilv_state_restore (state, pimpl->instance, nullptr, nullptr, 0, pimpl->features);
    lilv_state_free (state);
    return true;
}

bool Instance::loadPreset (const std::string& presetUri)
{
    auto& w = pimpl->world;
    const auto node = w.uri (presetUri);
    // Loads the preset's state from the world, as lilv would for a host's preset menu, and applies
    // it like a saved session.
    LilvState* state = lilv_state_new_from_world (w.world, &w.mapFeature, node);
    if (state == nullptr)
        return false;

    lilv_state_restore (state, pimpl->instance, nullptr, nullptr, 0, pimpl->features);
    lilv_state_free (state);
    return true;
}

std::map<std::string, std::string> Instance::storedProperties()
{
    struct Collector
    {
        Impl* self;
        std::map<std::string, std::string> values;
    } collector { pimpl.get(), {} };

    // Each stored property is turned into text keyed by its unmapped URI; a key stored twice keeps
    // its last value.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                           uint32_t) -> LV2_State_Status
    {
        auto* c = static_cast<Collector*> (handle);
        const auto& u = c->self->urids;
        std::string text;
        if (type == u.atomString)
            text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        else if (type == u.atomInt && size == sizeof (int32_t))
            text = std::to_string (*static_cast<const int32_t*> (value));
        else if (type == u.atomFloat && size == sizeof (float))
            text = std::to_string (*static_cast<const float*> (value));
        else
            text = "<" + c->self->name (type) + ">";
        c->values[c->self->name (key)] = text;
        return LV2_STATE_SUCCESS;
    };

    pimpl->saveThroughInterface (store, &collector);
    return collector.values;
}

int Instance::storeAndDiscard()
{
    int count = 0;
    // Counts store calls and copies nothing, so any allocation during the save belongs to the
    // plug-in.
    const auto store = [] (LV2_State_Handle handle, uint32_t, const void*, size_t, uint32_t, uint32_t) -> LV2_State_Status
    {
        ++*static_cast<int*> (handle);
        return LV2_STATE_SUCCESS;
    };

    pimpl->saveThroughInterface (store, &count);
    return count;
}

// ----------------------------------------------------------------------------
bool isMapped (const std::string& pathSuffix)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    // Each line of the maps file ends with the mapped file's path, so a suffix such as the bundle
    // folder plus the library name matches wherever the build tree lies.
    while (std::getline (maps, line))
        if (line.size() >= pathSuffix.size() && line.compare (line.size() - pathSuffix.size(), pathSuffix.size(), pathSuffix) == 0)
            return true;
    return false;
}

int threadCount()
{
    int n = 0;
    // One directory entry per thread of this process; if the directory cannot be opened, the count
    // is 0.
    if (DIR* d = opendir ("/proc/self/task"))
    {
        while (const dirent* e = readdir (d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir (d);
    }
    return n;
}
}
