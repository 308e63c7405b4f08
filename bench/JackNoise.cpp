// Pink noise into a JACK client's inputs, for the window benchmark: the meters
// move as with music. Runs until SIGINT or SIGTERM.
//   humbel_jack_noise [client name to feed, default "Humbel"]
#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace
{
std::atomic<bool> quit { false };

struct Pink
{
    uint32_t seed;
    float b0 = 0, b1 = 0, b2 = 0;

    float next()
    {
        // A linear congruential white source, filtered to about -3 dB per
        // octave (three one-pole sections); about -18 dBFS RMS.
        seed = seed * 1664525u + 1013904223u;
        const float white = (float) (int32_t) seed / 2147483648.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return 0.06f * (b0 + b1 + b2 + white * 0.1848f);
    }
};

jack_port_t* ports[2];
Pink noise[2] = { { 1u }, { 2u } };

int process (jack_nframes_t n, void*)
{
    for (int c = 0; c < 2; ++c)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (ports[c], n));
        for (jack_nframes_t i = 0; i < n; ++i)
            out[i] = noise[c].next();
    }
    return 0;
}
}

int main (int argc, char** argv)
{
    const std::string target = argc > 1 ? argv[1] : "Humbel";
    std::signal (SIGINT, [] (int) { quit = true; });
    std::signal (SIGTERM, [] (int) { quit = true; });

    jack_client_t* client = jack_client_open ("humbel-bench-noise", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf (stderr, "humbel_jack_noise: no JACK server\n");
        return 1;
    }

    ports[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ports[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, process, nullptr);

    if (ports[0] == nullptr || ports[1] == nullptr || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "humbel_jack_noise: cannot start\n");
        jack_client_close (client);
        return 1;
    }

    const char** inputs = jack_get_ports (client, ("^" + target + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    int connected = 0;
    for (int i = 0; inputs != nullptr && inputs[i] != nullptr && i < 2; ++i)
        connected += jack_connect (client, jack_port_name (ports[i]), inputs[i]) == 0 ? 1 : 0;
    if (inputs != nullptr)
        jack_free (inputs);

    if (connected == 0)
    {
        std::fprintf (stderr, "humbel_jack_noise: no input of \"%s\" to feed\n", target.c_str());
        jack_client_close (client);
        return 1;
    }

    std::printf ("humbel_jack_noise: feeding %d inputs of %s\n", connected, target.c_str());
    std::fflush (stdout);

    while (! quit)
        usleep (100000);

    jack_client_close (client);
    return 0;
}
