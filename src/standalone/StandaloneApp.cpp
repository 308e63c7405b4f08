// The standalone program: the framework's standalone window around the
// plug-in, playing through JACK or ALSA. It differs from the framework's own
// application in where it keeps its settings, in screening them before the
// framework reads them and keeping a file it refuses instead of overwriting
// it, and in quitting on SIGINT, SIGTERM
// and SIGHUP as on closing the window.
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// By its module path: the build's fixed copy of the window (cmake/patches).
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "QuitSignals.h"
#include "SettingsFile.h"
#include "SettingsLocation.h"

#include <cstdio>
#include <memory>

namespace
{
// The settings file, screened before the framework parses it; one that is
// refused is moved aside and the defaults are used (SettingsFile.h).
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::String& applicationName)
{
    auto opened = SettingsFile::open (SettingsLocation::options (applicationName));

    if (opened.notice.isNotEmpty())
        std::fprintf (stderr, "humbel: %s\n", opened.notice.toRawUTF8());

    return std::move (opened.settings);
}

class HumbelStandaloneApp : public juce::JUCEApplication
{
public:
    // One settings file of the user's. (The framework's application-wide
    // properties would also open a machine-wide file as a fallback, which for
    // this folder is the same file: a value removed here would still be read
    // from there.)
    HumbelStandaloneApp()
        : settings (openSettings (getApplicationName()))
    {
    }

    const juce::String getApplicationName() override           { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override        { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                 { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(),
            false);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window saves its position, the device set-up and the mute
        // switch as it goes; then everything is written out.
        mainWindow = nullptr;
        settings->saveIfNeeded();
        quitSignals = nullptr;
    }

    // The window's close button, the desktop's quit request and the signals.
    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // Open dialogs close first; then the quit is asked again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
}

// The framework's standalone wrapper starts the application named here.
START_JUCE_APPLICATION (HumbelStandaloneApp)
