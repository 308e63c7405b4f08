// Pink noise into a JACK client's inputs, for the window benchmark: the meters
// move as with music. Runs until SIGINT or SIGTERM.
//   humbel_jack_noise [client name to feed, default "Humbel"]
#include "PinkNoise.h"

#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace
{
// Set by the SIGINT and SIGTERM handlers and polled by main's wait loop; it is atomic because a
// handler writes it asynchronously.
std::atomic<bool> quit { false };

jack_port_t* ports[2];
// Seeds 1 and 2 give the two channels different, uncorrelated noise; only the process callback
// advances them.
Pink noise[2] = { { 1u }, { 2u } };

// JACK calls this each cycle; it fills both output ports with n frames of pink noise, and
// returning 0 keeps the client running.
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

    // JackNoStartServer makes the open fail rather than launch a server, which leads to the error
    // below.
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

    // The pattern is anchored and ends in a colon, so "^Humbel:" matches "Humbel:in_1" but not
    // "Humbel2:in_1".
    const char** inputs = jack_get_ports (client, ("^" + target + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    int connected = 0;
    // At most two inputs are fed, in JACK's listing order, with out_1 to the first; a failed
    // connection is simply not counted.
    for (int i = 0; inputs != nullptr && inputs[i] != nullptr && i < 2; ++i)
        connected += jack_connect (client, jack_port_name (ports[i]), inputs[i]) == 0 ? 1 : 0;
    if (inputs != nullptr)
        jack_free (inputs);

    // Feeding even one input is enough to run.
    if (connected == 0)
    {
        std::fprintf (stderr, "humbel_jack_noise: no input of \"%s\" to feed\n", target.c_str());
        jack_client_close (client);
        return 1;
    }

    std::printf ("humbel_jack_noise: feeding %d inputs of %s\n", connected, target.c_str());
    std::fflush (stdout);

    // The flag is checked every 100 ms while JACK's thread keeps the noise flowing.
    while (! quit)
        usleep (100000);

    jack_client_close (client);
    return 0;
}
