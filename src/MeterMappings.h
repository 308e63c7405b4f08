#pragma once

// Step mappings from levels to the window's meter artwork. Pure functions,
// shared by the processor, the editor and the offline tools.
namespace MeterMappings
{
// Linear peak level -> number of lit LED steps (0..10; silence lights one).
double ledsForPeak (float peak);

// Gain reduction in dB -> width step of the lit display (0..9).
double fatsForReduction (float reductionDb);

// LED count -> ring glow step (0..5).
double ringsForLeds (float leds);
}
