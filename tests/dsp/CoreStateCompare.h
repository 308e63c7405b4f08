#pragma once

#include "dsp/CCompress.h"

#include <cstring>

// Bitwise comparisons for the core's tests: -0 and +0, or two NaNs with
// different payloads, count as different.
inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

// Every public state value of both cores, bit for bit.
inline bool sameState (const CCompress& a, const CCompress& b)
{
    const auto bytes = (size_t) (reinterpret_cast<const char*> (&a.y2[CCompress::numSlots])
                                 - reinterpret_cast<const char*> (&a.gainReductionDb));
    return std::memcmp (&a.gainReductionDb, &b.gainReductionDb, bytes) == 0;
}
