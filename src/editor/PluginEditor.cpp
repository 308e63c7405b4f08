/*
 * Builds the window's controls from the processor's parameters: boolean parameters are matched by
 * ID to four toggles, the float "dbMain" becomes a vertical slider, and any other boolean or float
 * ID raises a warning box. User actions reach the parameters through the listeners, which find a
 * control's parameter by comparing names. Each 50 ms tick goes the other way: it sets the controls
 * from the parameters without notifications, then repaints only the regions drawn differently.
 * Those regions are composed into backBuffer by the async update or at the start of paint,
 * whichever runs first. The window's scale is the host's scale times the saved zoom.
 */
#include "PluginEditor.h"

#include "dsp/MeterMappings.h"
#include "PreferredLanguage.h"
#include "UserSettings.h"

#include <cmath>
#include <limits>

namespace
{
// Twenty ticks a second; each one syncs the controls and collects the drawing changes.
constexpr int tickPeriodMs = 50;
// In window units; resized pairs it with the thumb image's width to set the slider's bounds.
constexpr int sliderHeight = 448;

// A missing parameter reads as off, so its switch and strip show off.
bool isOn (const juce::AudioParameterBool* p) { return p != nullptr && p->get(); }

// Equal within float precision relative to the larger magnitude; infinities
// only equal themselves.
bool nearlyEqual (float a, float b)
{
    // Without this check, an infinite value against a finite one gives an infinite tolerance and
    // would count as equal.
    if (std::isinf (a) || std::isinf (b))
        return a == b;

    // The floor lets values near zero compare. For example, adjacent floats near 2 (about 2.4e-7
    // apart) are equal, while 2 and 2.001 are not.
    const float tolerance = std::max (std::numeric_limits<float>::min(),
                                      std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b)));
    return std::abs (a - b) <= tolerance;
}

// The device scale a paint goes to, in hundredths (so that 1.4999999 is 1.5),
// from 1 (the picture is never composed smaller than the artwork) to 4.
float deviceScaleOf (juce::Graphics& g)
{
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // For example, 1.4999999 becomes 149.99999, rounds to 150 and gives 1.5; a reported 0.75 is
    // raised to 1.
    return juce::jlimit (1.0f, 4.0f, std::round (s * 100.0f) / 100.0f);
}

// The slider, except that a right click opens the window's menu instead of
// moving the handle.
struct MainSlider : juce::Slider
{
    using juce::Slider::Slider;

    // A popup click goes to onMenuClick instead of the slider, so it neither moves the handle nor
    // starts a gesture.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            juce::Slider::mouseDown (e);
        else if (onMenuClick != nullptr)
            onMenuClick();
    }

    // Drags and releases of a popup click are dropped as well, so the slider never gets half of a
    // gesture it did not start.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            juce::Slider::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            juce::Slider::mouseUp (e);
    }

    // May be empty; mouseDown checks it before calling.
    std::function<void()> onMenuClick;
};
}

HumbelAudioProcessorEditor::HumbelAudioProcessorEditor (HumbelAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      artwork (Artwork::get()),
      processor (p),
      logoButton (juce::String()),
      notificationButton (juce::String()),
      isUpdateAvailable (std::make_shared<std::atomic<bool>> (false))
{
    // Dialog texts are drawn with the application-wide look, so its typeface
    // must be able to show the user's language.
    if (const auto typeface = PreferredLanguage::typefaceFor (PreferredLanguage::first()); typeface.isNotEmpty())
        juce::Desktop::getInstance().getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (typeface);

    // Sized for scale 1, the initial compositionScale, so the first drawBG composes into it
    // without reallocating.
    backBuffer = juce::Image (juce::Image::ARGB, editorWidth, editorHeight, true);

    customLookAndFeel = std::make_unique<CustomLookAndFeel>();
    setupSquareLookAndFeelColours (*customLookAndFeel);
    enableLook = std::make_unique<CustomLookAndFeel_EnableBtn>();
    bassOffLook = std::make_unique<CustomLookAndFeel_BassOffBtn>();
    bassOnLook = std::make_unique<CustomLookAndFeel_BassOnBtn>();
    boostLook = std::make_unique<CustomLookAndFeel_BoostBtn>();
    notificationLook = std::make_unique<CustomLookAndFeel_NoticationBtn>();

    auto reportUnknown = [] (const juce::String& id)
    {
        // Shown asynchronously, so building the window carries on past an unexpected parameter.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "ParamError", "paramID : " + id);
    };

    for (auto* param : processor.getParameters())
    {
        if (auto* boolParam = dynamic_cast<juce::AudioParameterBool*> (param))
        {
            const auto id = boolParam->getParameterID();

            if (id == "dbEnable")       addToggle (enableButton, *boolParam, *enableLook);
            else if (id == "dbBassOff") addToggle (bassOffButton, *boolParam, *bassOffLook);
            else if (id == "dbBassOn")  addToggle (bassOnButton, *boolParam, *bassOnLook);
            else if (id == "dbBoost")   addToggle (boostButton, *boolParam, *boostLook);
            else reportUnknown (id);
        }
        else if (auto* floatParam = dynamic_cast<juce::AudioParameterFloat*> (param))
        {
            // Only "dbMain" gets a slider; parameters of any type other than bool or float are
            // skipped silently.
            if (floatParam->getParameterID() != "dbMain")
            {
                reportUnknown (floatParam->getParameterID());
                continue;
            }

            // The slider takes the parameter's name because getParameterForSlider finds the
            // parameter by that name.
            auto slider = std::make_unique<MainSlider> (floatParam->getName (100));
            slider->onMenuClick = [this] { showZoomMenu(); };
            mainSlider = std::move (slider);
            mainSlider->setSliderStyle (juce::Slider::LinearVertical);
            // The slider runs in cube-root space, from 0 to 1; sliderValueChanged cubes it, so a
            // slider value of 0.5 writes 0.125.
            mainSlider->setRange (0.0, 1.0, 0.001);
            mainSlider->setSliderSnapsToMousePosition (false);
            mainSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // The mouse must move 500 pixels to cover the whole range.
            mainSlider->setMouseDragSensitivity (500);
            mainSlider->addListener (this);
            addAndMakeVisible (*mainSlider);
            mainSlider->setLookAndFeel (customLookAndFeel.get());
        }
    }

    addAndMakeVisible (logoButton);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.addListener (this);

    addAndMakeVisible (notificationButton);
    notificationButton.setLookAndFeel (notificationLook.get());
    notificationButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    notificationButton.addListener (this);
    // Hidden until a tick finds the update flag set.
    notificationButton.setVisible (false);
    const auto logo = artwork->logoImage;
    notificationButton.setImages (false, false, false,
                                  logo, 1.0f, juce::Colours::transparentBlack,
                                  logo, 1.0f, juce::Colours::transparentBlack,
                                  logo, 1.0f, juce::Colours::transparentBlack, 0.0f);

    // Sized in window units first; the saved zoom below only changes the framework's scale
    // transform.
    setSize (editorWidth, editorHeight);

    // The composed picture covers the window with opaque pixels, so the
    // framework need not paint what lies below it first.
    setOpaque (true);

    zoomPercent = UserSettings::loadZoomPercent();
    // At 100 % with the host scale still 1, the window scale is already 1.
    if (zoomPercent != 100)
        applyWindowScale();

    // Composes the full picture from the current state, which the timer's change tracking then
    // compares against.
    drawBG();
    startTimer (tickPeriodMs);
    UpdateCheck::start (isUpdateAvailable);
}

HumbelAudioProcessorEditor::~HumbelAudioProcessorEditor()
{
    // Stopped first, so no tick or queued composition runs while members are being destroyed.
    stopTimer();
    cancelPendingUpdate();

    // Controls are destroyed before their look-and-feel objects (declaration
    // order); detaching first keeps the framework's bookkeeping tidy.
    for (juce::Component* c : { (juce::Component*) enableButton.get(), (juce::Component*) mainSlider.get(),
                                (juce::Component*) bassOffButton.get(), (juce::Component*) bassOnButton.get(),
                                (juce::Component*) boostButton.get(), (juce::Component*) &notificationButton })
        if (c != nullptr)
            c->setLookAndFeel (nullptr);
}

void HumbelAudioProcessorEditor::addToggle (std::unique_ptr<juce::ToggleButton>& button,
                                            juce::AudioProcessorParameter& param, juce::LookAndFeel& look)
{
    // The name identifies the parameter; the button shows no text of its own
    // (its label is part of the artwork).
    button = std::make_unique<juce::ToggleButton>();
    button->setName (param.getName (100));
    // Starts on; the first tick overwrites it with the parameter's value.
    button->setToggleState (true, juce::dontSendNotification);
    button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button->addListener (this);
    addAndMakeVisible (*button);
    button->setLookAndFeel (&look);
}

void HumbelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The picture is composed at the device scale, so drawing it maps pixels close to one to one.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // A new scale (a host's, the zoom's, a snapshot's) gets its own picture
    // before the first paint at it; the timer's compositions keep that scale.
    if (const auto scale = deviceScaleOf (g); scale != compositionScale)
    {
        compositionScale = scale;
        drawBG();
    }
    else
    {
        composePendingChanges();
    }

    ++counters.paints;
    // The clip in device pixels; for example, a 10 × 10 clip at scale 1.5 becomes 15 × 15.
    const auto clip = (g.getClipBounds().toFloat() * compositionScale).getSmallestIntegerContainer();
    counters.paintedPixels += (int64_t) clip.getWidth() * clip.getHeight();

    // One picture pixel per device pixel, and only the part under the clip:
    // the whole picture under a small clip would cost clip work over its
    // whole height. Each pixel lands where it would in a whole draw.
    const auto piece = clip.getIntersection (backBuffer.getBounds());
    // The scale maps picture pixels back to window units. At scale 1.5 the picture is 525 wide,
    // giving a factor of 350/525, which the context's 1.5 returns to one device pixel each.
    if (! piece.isEmpty())
        g.drawImageTransformed (backBuffer.getClippedImage (piece),
                                juce::AffineTransform::translation ((float) piece.getX(), (float) piece.getY())
                                    .scaled ((float) editorWidth / (float) backBuffer.getWidth(),
                                             (float) editorHeight / (float) backBuffer.getHeight()));
}

void HumbelAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // A right click anywhere on the window outside a control opens the same menu as one on the
    // slider.
    if (e.mods.isPopupMenu())
        showZoomMenu();
}

void HumbelAudioProcessorEditor::setScaleFactor (float newScale)
{
    // A zero or negative host scale is treated as 1.
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    applyWindowScale();
}

void HumbelAudioProcessorEditor::applyWindowScale()
{
    // The framework's transform does the geometry (and tells the host the
    // new size); the pictures follow at the next paint.
    juce::AudioProcessorEditor::setScaleFactor (getWindowScale());
}

void HumbelAudioProcessorEditor::setZoomPercent (int percent)
{
    // Only the listed zoom choices are accepted; anything else leaves both the setting and the
    // window unchanged.
    if (! UserSettings::isZoomChoice (percent))
        return;

    // Saved even when it equals the current zoom; the window is rescaled only when the zoom
    // actually changes.
    UserSettings::saveZoomPercent (percent);

    if (percent != zoomPercent)
    {
        zoomPercent = percent;
        applyWindowScale();
        repaint();
    }
}

juce::PopupMenu HumbelAudioProcessorEditor::createZoomMenu()
{
    const bool japanese = PreferredLanguage::isJapanese (PreferredLanguage::first());
    juce::PopupMenu menu;
    // A Japanese header when the first preferred language is Japanese, otherwise "Zoom".
    menu.addSectionHeader (japanese ? juce::String (juce::CharPointer_UTF8 ("\xe8\xa1\xa8\xe7\xa4\xba\xe5\x80\x8d\xe7\x8e\x87")) : juce::String ("Zoom"));

    for (const int z : UserSettings::zoomChoices)
    {
        juce::PopupMenu::Item item (juce::String (z) + " %");
        // The item ID is the percentage itself.
        item.itemID = z;
        item.isTicked = z == zoomPercent;
        // A SafePointer, so an item chosen after the editor has closed does nothing.
        item.action = [editor = juce::Component::SafePointer<HumbelAudioProcessorEditor> (this), z]
        {
            if (editor != nullptr)
                editor->setZoomPercent (z);
        };
        menu.addItem (std::move (item));
    }

    return menu;
}

void HumbelAudioProcessorEditor::showZoomMenu()
{
    // Asynchronous, opened at the mouse position.
    createZoomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                              .withMousePosition());
}

void HumbelAudioProcessorEditor::resized()
{
    // Each strip image holds the off and on states stacked, so a button is half the image's
    // height.
    auto halfHeightBounds = [] (juce::Component* c, const juce::Image& strip, int x, int y)
    {
        if (c != nullptr)
            c->setBounds (x, y, strip.getWidth(), strip.getHeight() / 2);
    };

    // These places match the composition's stripX and stripY, so each button sits over its drawn
    // strip.
    halfHeightBounds (enableButton.get(), artwork->enableButtonImage, 12, 10);

    if (mainSlider != nullptr)
        mainSlider->setBounds (0, 65, artwork->sliderThumbImage.getWidth(), sliderHeight);

    halfHeightBounds (bassOffButton.get(), artwork->bassOffButtonImage, 67, 541);
    halfHeightBounds (bassOnButton.get(), artwork->bassOnButtonImage, 138, 541);
    halfHeightBounds (boostButton.get(), artwork->boostButtonImage, 210, 541);
    notificationButton.setBounds (320, 6, 24, 24);

    const auto& logo = artwork->logoImage;
    logoButton.setBounds (185, 11, logo.getWidth(), logo.getHeight());
}

// The first parameter with the same name wins; if that parameter is not a float, the result is
// null.
juce::AudioParameterFloat* HumbelAudioProcessorEditor::getParameterForSlider (juce::Slider* slider)
{
    for (auto* p : processor.getParameters())
        if (p->getName (100) == slider->getName())
            return dynamic_cast<juce::AudioParameterFloat*> (p);
    return nullptr;
}

// As for the slider: the first name match is used, and null is returned if it is not a bool.
juce::AudioParameterBool* HumbelAudioProcessorEditor::getParameterForButton (juce::Button* button)
{
    for (auto* p : processor.getParameters())
        if (p->getName (100) == button->getName())
            return dynamic_cast<juce::AudioParameterBool*> (p);
    return nullptr;
}

void HumbelAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // Drags are bracketed as host gestures, so the host records them as one change.
    if (auto* p = getParameterForSlider (slider))
        p->beginChangeGesture();
}

void HumbelAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* p = getParameterForSlider (slider))
        p->endChangeGesture();
}

void HumbelAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* p = getParameterForSlider (slider);

    // Only the main slider writes here, and only while its parameter is found by name.
    if (p == nullptr || slider != mainSlider.get())
        return;

    // The slider is cubic: fine control near the bottom of the range.
    const auto x = (float) std::pow (slider->getValue(), 3.0);

    // Skips the host notification when the value would not change.
    if (! nearlyEqual (p->get(), x))
        p->setValueNotifyingHost (p->convertTo0to1 (x));
}

void HumbelAudioProcessorEditor::writeSwitch (juce::Button* button, bool value)
{
    // Each switch is written as its own gesture.
    if (auto* p = button != nullptr ? getParameterForButton (button) : nullptr)
    {
        p->beginChangeGesture();
        *p = value;
        p->endChangeGesture();
    }
}

void HumbelAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // Both open the same dialog; showAboutDialog chooses between the about window and the update
    // offer.
    if (button == &logoButton || button == &notificationButton)
    {
        showAboutDialog();
        return;
    }

    // Clicks on buttons whose name matches no bool parameter are ignored.
    if (getParameterForButton (button) == nullptr)
        return;

    const bool on = button->getToggleState();

    if (button == enableButton.get())
    {
        writeSwitch (enableButton.get(), on);
    }
    else if (button == bassOffButton.get())
    {
        // The bass modes are exclusive: switching one on clears the others.
        if (on)
        {
            writeSwitch (bassOffButton.get(), true);
            writeSwitch (bassOnButton.get(), false);
            writeSwitch (boostButton.get(), false);
        }
    }
    else if (button == bassOnButton.get())
    {
        if (on)
        {
            writeSwitch (bassOnButton.get(), true);
            writeSwitch (bassOffButton.get(), false);
            writeSwitch (boostButton.get(), false);
        }
    }
    else if (button == boostButton.get())
    {
        writeSwitch (boostButton.get(), on);
        writeSwitch (bassOffButton.get(), false);
        writeSwitch (bassOnButton.get(), false);
    }
}

void HumbelAudioProcessorEditor::timerCallback()
{
    // Controls are synced even while the window is hidden; drawing work happens only while it is
    // showing.
    const bool enabled = isOn (processor.enableParam);

    if (enableButton != nullptr)
        enableButton->setToggleState (enabled, juce::dontSendNotification);

    // The slider's look reads this flag when it draws.
    customLookAndFeel->effectEnabled = enabled;

    if (mainSlider != nullptr && processor.mainParam != nullptr)
        mainSlider->setValue (std::pow ((double) processor.mainParam->get(), 0.33333), juce::dontSendNotification);

    if (bassOffButton != nullptr) bassOffButton->setToggleState (isOn (processor.bassOffParam), juce::dontSendNotification);
    if (bassOnButton != nullptr)  bassOnButton->setToggleState (isOn (processor.bassOnParam), juce::dontSendNotification);
    if (boostButton != nullptr)   boostButton->setToggleState (isOn (processor.boostParam), juce::dontSendNotification);

    if (! isShowing())
        return;

    // Acquire load of the flag the update worker sets.
    notificationButton.setVisible (isUpdateAvailable->load (std::memory_order_acquire));

    // Only what is drawn differently: nothing at all while nothing changed.
    // The composition follows as a message of its own (or at the paint, if
    // that comes first).
    const auto changed = takeChanges();

    // Nothing drawn changed, so no composition or repaint is needed.
    if (changed.isEmpty())
        return;

    // Queued before the repaints; if paint runs first, it composes the pending regions itself.
    triggerAsyncUpdate();

    for (const auto& r : changed)
        repaint (r);
}

// Composes the regions the last ticks collected, if paint has not already done so.
void HumbelAudioProcessorEditor::handleAsyncUpdate()
{
    composePendingChanges();
}
