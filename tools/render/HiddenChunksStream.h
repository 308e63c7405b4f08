#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// A file's stream in which the chunks whose names start at the given offsets
// read as "JUNK" chunks of the same size while a reader walks the header: it
// skips them unread. Every other byte, and every position and length, is the
// file's own, and so is every byte once the header has been read (sample data
// of unknown length can run over what looked like chunks).
class HiddenChunksStream : public juce::InputStream
{
public:
    HiddenChunksStream (std::unique_ptr<juce::InputStream> source, std::vector<long long> chunkNames);

    juce::int64 getTotalLength() override        { return source->getTotalLength(); }
    bool isExhausted() override                  { return source->isExhausted(); }
    juce::int64 getPosition() override           { return source->getPosition(); }
    bool setPosition (juce::int64 position) override  { return source->setPosition (position); }
    int read (void* destination, int bytes) override;

    // From here on, every byte is the file's own.
    void showAll()  { names.clear(); }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<long long> names;
};
