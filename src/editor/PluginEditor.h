#pragma once

#include "Artwork.h"
#include "LookAndFeels.h"
#include "plugin/PluginProcessor.h"
#include "update/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

// The plug-in's fixed 350 x 572 window: artwork composed off screen, one
// slider and four toggles bound to the parameters, the logo and the update
// badge that open the about window or the update offer.
//
// Each tick composes and repaints only what is drawn differently from the
// last one (nothing at all while nothing changed), with the same pixels a
// full composition gives.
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
    void mouseDown (const juce::MouseEvent&) override;

    // The host's scale for this window (VST3 content scale, LV2 ui:scaleFactor),
    // combined here with the user's zoom before the framework applies it.
    void setScaleFactor (float newScale) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    // What the composed picture shows, decided on what is drawn (frame
    // numbers, the column's half-width in pixels) rather than on the raw
    // readings; the meters are all 0 while the effect is off.
    struct DrawnState
    {
        bool enabled = false;
        int leftFrame = 0, rightFrame = 0, halfWidth = 0, ringFrame = 0;
        std::array<bool, 4> strips {};   // enable, bass off, bass on, boost

        bool operator== (const DrawnState&) const;
        bool operator!= (const DrawnState& o) const { return ! operator== (o); }
    };

    // The state the parameters, readings and buttons ask for now.
    DrawnState currentDrawnState() const;

    // Composes the whole picture into backBuffer, from the state now.
    void drawBG();

    // The window regions (window units) drawn differently in the two states:
    // each covers both the old and the new drawing. At a scale where the
    // artwork is resampled they span the window's width (see the .cpp).
    juce::RectangleList<int> changedRegions (const DrawnState& from, const DrawnState& to) const;

    // Takes the state now: remembers the regions that differ from the last
    // state taken, for the next composition, and returns them (empty when
    // nothing drawn changed).
    juce::RectangleList<int> takeChanges();

    // Composes the regions taken so far, if any, clipping the full drawing to
    // them. Runs before any paint that could show them.
    void composePendingChanges();

    // What the window drew, for the tests and the benchmark.
    struct DrawingCounters
    {
        int64_t compositions = 0;        // calls that composed anything
        int64_t composedPixels = 0;      // device pixels inside their clips
        double composeSeconds = 0.0;
        int64_t paints = 0;              // paint() calls
        int64_t paintedPixels = 0;       // device pixels inside their clip bounds
    };
    DrawingCounters counters;

    juce::AudioParameterFloat* getParameterForSlider (juce::Slider*);
    juce::AudioParameterBool* getParameterForButton (juce::Button*);

    // The about window, or the update offer while an update is known.
    void showAboutDialog();
    void openAboutWindow (const juce::String& title, const juce::String& text);
    void showUpdateAlert (bool japanese, const juce::String& aboutTitle, const juce::String& aboutText);

    // The user's zoom (one of UserSettings::zoomChoices), saved for the next
    // window; the window grows by it while keeping its own coordinates.
    int getZoomPercent() const { return zoomPercent; }
    void setZoomPercent (int percent);

    // The right-click menu: the zoom choices, the current one ticked; each
    // item's action applies its zoom.
    juce::PopupMenu createZoomMenu();
    void showZoomMenu();

    // The host's scale times the zoom: what the framework scales the window
    // by, and what the dialogs are scaled by.
    float getWindowScale() const { return hostScale * (float) zoomPercent / 100.0f; }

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

    // Device pixels per window unit of backBuffer: the picture is composed at
    // the scale the window was last painted at, from the artwork made for it.
    float compositionScale = 1.0f;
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
    void applyWindowScale();

    float hostScale = 1.0f;
    int zoomPercent = 100;

    // Composes the state into backBuffer inside the device area only (all of
    // it when empty, or when the picture changes size).
    void compose (const DrawnState&, juce::RectangleList<int> deviceArea);
    juce::Rectangle<int> deviceAreaOf (juce::Rectangle<int> windowArea) const;
    bool compositionResamples() const;

    // Where two meter frames differ (artwork pixels), worked out once per
    // pair: a column moving by one LED changes only that LED's rows.
    juce::Rectangle<int> frameDifference (const Artwork::Overlay* a, const Artwork::Overlay* b) const;
    mutable std::map<std::pair<const Artwork::Overlay*, const Artwork::Overlay*>, juce::Rectangle<int>> frameDifferences;

    // What backBuffer shows once the regions taken are composed.
    DrawnState takenState;
    juce::RectangleList<int> pendingRegions;

    // The first layers (panel; panel and lit display) at a scale that is not
    // the artwork's own, such as 1.5, kept while the composition stays at it.
    juce::Image resampledBase[2];
    float resampledBaseScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HumbelAudioProcessorEditor)
};
