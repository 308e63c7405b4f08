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

// How the window draws the readings: the lit column's half-width in pixels
// from the gain-reduction step (12..100), the column frame from an LED
// reading (1..10, 0 for none) and the ring frame from a ring reading (1..5,
// 0 for none).
int columnHalfWidth (double fats);
int levelFrame (double leds);
int ringFrame (double rings);
}
