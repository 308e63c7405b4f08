/*
 * Runs the update server as a child process for the whole test program and kills it at teardown.
 * Tests change how it answers by fetching control paths on the same site, so these helpers only
 * work after SetUp has seen the server announce itself.
 */
#pragma once

#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

// tests/update/update_server.py on the loopback port of the configured update site,
// started once for a test program. Its mode decides how it answers.
struct UpdateServer : ::testing::Environment
{
    void SetUp() override
    {
        const auto site = UpdateCheck::siteRoot();
        ASSERT_TRUE (site.startsWith ("http://127.0.0.1:")) << "tests talk to loopback only";
        const auto port = site.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("/", false, false);
        ASSERT_TRUE (process.start (juce::StringArray { "python3", HUMBEL_UPDATE_SERVER, "--port", port, "--lifetime", "600" }));

        char buffer[16] = {};
        // SetUp fails unless the first five bytes the server prints are exactly "ready".
        ASSERT_GT (process.readProcessOutput (buffer, 5), 0);
        ASSERT_EQ (std::string ("ready"), std::string (buffer, 5));
    }

    void TearDown() override { process.kill(); }

    static juce::String control (const juce::String& pathAndQuery)
    {
        return juce::URL (UpdateCheck::siteRoot() + pathAndQuery).readEntireTextStream();
    }

    static void setMode (const juce::String& mode, int delayMs = 0)
    {
        control ("__mode?mode=" + mode + "&delay=" + juce::String (delayMs));
    }

    juce::ChildProcess process;
};
