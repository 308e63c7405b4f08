#include "PluginEditor.h"

#include "AboutTexts.h"
#include "PreferredLanguage.h"

// The window may close while a dialog is up; the modal manager can still call
// a dialog's callback afterwards, so callbacks reach the window only through a
// safe pointer that is cleared when the window goes.
using SafeEditor = juce::Component::SafePointer<HumbelAudioProcessorEditor>;

namespace
{
// A dialog is a window of its own, so the window's scale does not reach it
// through the component tree: it takes the host's scale and the zoom here
// (the display's own scale is added by the framework, as for any window).
class ScaledAlertWindow : public juce::AlertWindow
{
public:
    ScaledAlertWindow (float windowScale, const juce::String& title, const juce::String& message,
                       juce::MessageBoxIconType icon)
        : juce::AlertWindow (title, message, icon, nullptr), scale (windowScale)
    {
    }

    float getDesktopScaleFactor() const override
    {
        return scale * juce::Desktop::getInstance().getGlobalScaleFactor();
    }

private:
    const float scale;
};
}

void HumbelAudioProcessorEditor::showAboutDialog()
{
    const bool japanese = PreferredLanguage::isJapanese (PreferredLanguage::first());
    const auto title = AboutTexts::aboutTitle (japanese);
    const auto text = AboutTexts::aboutText (japanese);

    if (isUpdateAvailable->load (std::memory_order_acquire))
        showUpdateAlert (japanese, title, text);
    else
        openAboutWindow (title, text);
}

void HumbelAudioProcessorEditor::openAboutWindow (const juce::String& title, const juce::String& text)
{
    aboutWindow = std::make_unique<ScaledAlertWindow> (getWindowScale(), title, text, juce::MessageBoxIconType::NoIcon);
    aboutWindow->addButton (AboutTexts::okButton, 1, juce::KeyPress(), juce::KeyPress());

    aboutWindow->enterModalState (true, juce::ModalCallbackFunction::create ([editor = SafeEditor (this)] (int result)
    {
        if (editor != nullptr && editor->aboutWindow != nullptr)
        {
            editor->aboutWindow->exitModalState (result);
            editor->aboutWindow->setVisible (false);
        }
    }), false);

    aboutWindow->grabKeyboardFocus();
}

void HumbelAudioProcessorEditor::showUpdateAlert (bool japanese, const juce::String& aboutTitle, const juce::String& aboutText)
{
    updateAlert = std::make_unique<ScaledAlertWindow> (getWindowScale(), AboutTexts::updateTitle (japanese),
                                                       AboutTexts::updateMessage (japanese), juce::MessageBoxIconType::WarningIcon);
    updateAlert->addButton (AboutTexts::updateYes (japanese), 1, juce::KeyPress(), juce::KeyPress());
    updateAlert->addButton (AboutTexts::updateNo (japanese), 2, juce::KeyPress(), juce::KeyPress());

    updateAlert->enterModalState (true, juce::ModalCallbackFunction::create (
        [editor = SafeEditor (this), aboutTitle, aboutText] (int result)
    {
        if (editor == nullptr || editor->updateAlert == nullptr)
            return;

        editor->updateAlert->exitModalState (result);
        editor->updateAlert->setVisible (false);

        if (result == 1)
            juce::URL (UpdateCheck::siteRoot()).launchInDefaultBrowser();
        else
            editor->openAboutWindow (aboutTitle, aboutText);
    }), false);

    updateAlert->grabKeyboardFocus();
}
