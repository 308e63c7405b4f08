// Runs the tests with the framework initialised as a host application would
// have it: a message manager on the main thread, no application object.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if HUMBEL_TEST_WITH_UPDATE_SERVER
 #include "../update/UpdateServer.h"
#endif

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Without an application object the framework installs Xlib's default
    // error handler, which exits on the first X error.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI framework;

   #if HUMBEL_TEST_WITH_UPDATE_SERVER
    ::testing::AddGlobalTestEnvironment (new UpdateServer());
   #endif

    return RUN_ALL_TESTS();
}
