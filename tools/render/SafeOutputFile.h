#pragma once

#include <juce_core/juce_core.h>

// Writing to a temporary file beside the target and renaming it at the end,
// so a failure or an interruption never leaves a truncated file under the
// requested name. SIGINT and SIGTERM remove the temporary file.
class SafeOutputFile
{
public:
    explicit SafeOutputFile (const juce::File& target);
    ~SafeOutputFile();   // removes the temporary file unless committed

    const juce::File& getTemporary() const { return temporary; }

    // Renames the temporary file to the target; false with the file removed
    // if that fails.
    bool commit();

private:
    juce::File target, temporary;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (SafeOutputFile)
};
