#pragma once

#include "Artwork.h"
#include "LookAndFeels.h"
#include "PluginProcessor.h"
#include "UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The plug-in's fixed 350 x 572 window: artwork composed off screen, one
// slider and four toggles bound to the parameters, the logo and the update
// badge that open the about window or the update offer.
class HumbelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Slider::Listener,
                                   public juce::Timer,
                                   public juce::Button::Listener,
                                   public juce::AsyncUpdater
{
public:
    explicit HumbelAudioProcessorEditor (HumbelAudioProcessor&);
    ~HumbelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    // Composes the whole picture into backBuffer.
    void drawBG();

    juce::AudioParameterFloat* getParameterForSlider (juce::Slider*);
    juce::AudioParameterBool* getParameterForButton (juce::Button*);

    // The about window, or the update offer while an update is known.
    void showAboutDialog();
    void openAboutWindow (const juce::String& title, const juce::String& text);
    void showUpdateAlert (bool japanese, const juce::String& aboutTitle, const juce::String& aboutText);

    static constexpr int editorWidth = 350;
    static constexpr int editorHeight = 572;

    // The artwork shared by all windows, held for as long as this one lives.
    std::shared_ptr<const Artwork> artwork;

    // Look-and-feel objects come first so they outlive the controls using them.
    std::unique_ptr<CustomLookAndFeel> customLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_EnableBtn> enableLook;
    std::unique_ptr<CustomLookAndFeel_BassOffBtn> bassOffLook;
    std::unique_ptr<CustomLookAndFeel_BassOnBtn> bassOnLook;
    std::unique_ptr<CustomLookAndFeel_BoostBtn> boostLook;
    std::unique_ptr<CustomLookAndFeel_NoticationBtn> notificationLook;

    juce::Image backBuffer;
    HumbelAudioProcessor& processor;
    std::unique_ptr<juce::ToggleButton> enableButton;
    juce::ImageButton logoButton;
    std::unique_ptr<juce::Slider> mainSlider;
    std::unique_ptr<juce::ToggleButton> bassOffButton;
    std::unique_ptr<juce::ToggleButton> bassOnButton;
    std::unique_ptr<juce::ToggleButton> boostButton;
    juce::ImageButton notificationButton;

    // Written once by the update worker, read by the timer and the clicks.
    UpdateCheck::Flag isUpdateAvailable;

    std::unique_ptr<juce::AlertWindow> updateAlert;
    std::unique_ptr<juce::AlertWindow> aboutWindow;

private:
    void addToggle (std::unique_ptr<juce::ToggleButton>& button, juce::AudioProcessorParameter& param,
                    juce::LookAndFeel& look);
    void writeSwitch (juce::Button* button, bool value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HumbelAudioProcessorEditor)
};
