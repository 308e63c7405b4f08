// The VST3 wrapper, when it may replace an earlier VST2 build of the plug-in,
// reads and writes one VST2 bank header around the state. Only that struct is
// needed, so this header declares just it. It is included inside the
// wrapper's own namespace, so it must not include anything itself.
#pragma once

typedef int VstInt32;

struct fxBank
{
    VstInt32 chunkMagic;    // 'CcnK'
    VstInt32 byteSize;      // size of this chunk, excluding chunkMagic and byteSize
    VstInt32 fxMagic;       // 'FBCh' for an opaque chunk
    VstInt32 version;
    VstInt32 fxID;          // plug-in unique ID
    VstInt32 fxVersion;
    VstInt32 numPrograms;
    VstInt32 currentProgram;
    char future[124];

    union
    {
        struct
        {
            VstInt32 size;  // size of the opaque chunk that follows
            char chunk[1];
        } data;
    } content;
};

static_assert (sizeof (VstInt32) == 4, "VST2 headers use 32-bit integers");
// The wrapper writes the first 160 bytes as the header and the state right
// after it, where it later reads content.data.chunk back from.
static_assert (__builtin_offsetof (fxBank, content) == 156, "fxBank layout");
static_assert (__builtin_offsetof (fxBank, content.data.chunk) == 160, "fxBank layout");
static_assert (sizeof (fxBank) >= 160, "the wrapper writes a 160-byte bank header");
