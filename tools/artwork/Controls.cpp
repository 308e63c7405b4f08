/*
 * Draws the controls' artwork at a given density. The enable and mode buttons are two-state strips
 * with the off half on top and the on half below, and the slider handle carries its own readout
 * window. Each half is drawn on its own image in editor units through useEditorUnits, then copied
 * into the strip at a pixel offset of state times half height times density. Lit parts go on a
 * separate layer passed to drawWithGlow, so only they glow. Unlit marks get a dark copy drawn
 * slightly above them, under the grey mark.
 */
#include "Drawing.h"
#include "Elements.h"

#include <cmath>
#include <vector>

namespace artwork
{
//==============================================================================
// Two-state strips: upper half off, lower half on.

namespace
{
// JUCE arc angles run clockwise from twelve o'clock, so the arc leaves a gap of 0.44π centred at
// the top. The stroke then runs from 2 units above the arc down to 1 unit above the centre.
Path powerSymbol (Point<float> c, float radius)
{
    Path p;
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f,
                     MathConstants<float>::pi * 0.22f, MathConstants<float>::twoPi - MathConstants<float>::pi * 0.22f, true);
    p.startNewSubPath (c.x, c.y - radius - 2.0f);
    p.lineTo (c.x, c.y - 1.0f);
    return p;
}
} // namespace

Image drawEnableButton (int density)
{
    // The strip is 44 by 88 editor units: two 44-unit square halves.
    auto img = newImage (44, 88, density);
    for (int state = 0; state < 2; ++state)
    {
        bool on = state == 1;
        auto half = newImage (44, 44, density);
        Graphics g (half);
        useEditorUnits (g, density);
        Point<float> c { 22.0f, 22.0f };

        // knob body with a machined face
        g.setColour (Colours::black.withAlpha (0.6f));
        // A 41-unit dark disc, shifted down 1 unit, sits under the 39-unit body and shows as a
        // shadow below it; the 33-unit face goes on top.
        g.fillEllipse (Rectangle<float> (41.0f, 41.0f).withCentre (c.translated (0.0f, 1.0f)));
        g.setGradientFill (ColourGradient (Colour (0xff5d6168), 0.0f, 2.0f, Colour (0xff1b1c1f), 0.0f, 42.0f, false));
        g.fillEllipse (Rectangle<float> (39.0f, 39.0f).withCentre (c));
        g.setGradientFill (ColourGradient (on ? Colour (0xff2d2a27) : Colour (0xff2a2c30), 0.0f, 6.0f,
                                           on ? Colour (0xff3a342e) : Colour (0xff35383d), 0.0f, 38.0f, false));
        g.fillEllipse (Rectangle<float> (33.0f, 33.0f).withCentre (c));
        g.setColour (Colours::white.withAlpha (0.1f));
        g.drawEllipse (Rectangle<float> (33.0f, 33.0f).withCentre (c), 0.8f);

        auto symbol = powerSymbol (c, 8.5f);
        PathStrokeType stroke (2.6f, PathStrokeType::curved, PathStrokeType::rounded);
        if (on)
        {
            auto lit = newImage (44, 44, density);
            {
                Graphics lg (lit);
                useEditorUnits (lg, density);
                lg.setColour (amber);
                lg.strokePath (symbol, stroke);
                lg.setColour (amberHot);
                lg.strokePath (symbol, PathStrokeType (1.0f, PathStrokeType::curved, PathStrokeType::rounded));
                // a lit ring in the bevel
                lg.setColour (orange.withAlpha (0.8f));
                lg.drawEllipse (Rectangle<float> (35.5f, 35.5f).withCentre (c), 1.2f);
            }
            // Only the lit layer goes through drawWithGlow, so the glow comes from the amber
            // symbol and ring, not from the knob body.
            drawWithGlow (g, lit, density, 2.0f, 1.0f, 2);
        }
        else
        {
            g.setColour (Colours::black.withAlpha (0.5f));
            // The dark copy sits 0.8 units above the grey stroke drawn next.
            g.strokePath (symbol, stroke, AffineTransform::translation (0.0f, -0.8f));
            g.setColour (Colour (0xff7b7f86));
            g.strokePath (symbol, stroke);
        }
        // Graphics(img) has no editor-unit transform, so the offset is given in pixels: at density
        // 2 the on half starts at pixel row 88.
        Graphics (img).drawImageAt (half, 0, state * 44 * density);
    }
    return img;
}

Image drawModeButton (int w, const String& label, int density)
{
    // Each half is 19 editor units tall, so the strip is w by 38.
    constexpr int h = 19;
    auto img = newImage (w, 2 * h, density);
    for (int state = 0; state < 2; ++state)
    {
        bool on = state == 1;
        auto half = newImage (w, h, density);
        Graphics g (half);
        useEditorUnits (g, density);
        // The key is inset 1 unit on each side; its shadow below is expanded 0.8 units beyond it.
        auto key = Rectangle<float> ((float) w, (float) h).reduced (1.0f, 1.0f);

        g.setColour (Colours::black.withAlpha (0.8f));
        g.fillRoundedRectangle (key.expanded (0.8f), 3.0f);
        g.setGradientFill (on ? ColourGradient (Colour (0xff3b3632), 0.0f, key.getY(), Colour (0xff2a2623), 0.0f, key.getBottom(), false)
                              : ColourGradient (Colour (0xff43464c), 0.0f, key.getY(), Colour (0xff26282c), 0.0f, key.getBottom(), false));
        g.fillRoundedRectangle (key, 2.5f);
        g.setColour (Colours::white.withAlpha (on ? 0.07f : 0.16f));
        // A 1-unit highlight runs along the key's top edge, fainter when the key is on.
        g.fillRect (key.withHeight (1.0f).reduced (2.0f, 0.0f));

        // indicator LED at the left end
        Point<float> led { key.getX() + 6.5f, key.getCentreY() };
        auto font = fonts().make (fonts().cond, 9.0f, 0.04f);
        // The text area starts 11 units into the key, just right of the 5-unit LED centred at 6.5,
        // which ends at 9.
        auto textArea = Rectangle<float> (key.getX() + 11.0f, key.getY(), key.getWidth() - 12.0f, key.getHeight());
        if (on)
        {
            auto lit = newImage (w, h, density);
            {
                Graphics lg (lit);
                useEditorUnits (lg, density);
                lg.setColour (amber);
                lg.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (led));
                lg.setColour (amberHot);
                lg.fillEllipse (Rectangle<float> (2.0f, 2.0f).withCentre (led.translated (-0.4f, -0.4f)));
                drawLabel (lg, label, font, textArea, Justification::centred, Colour (0xffffd9a0));
            }
            drawWithGlow (g, lit, density, 1.6f, 0.9f);
        }
        else
        {
            g.setColour (Colour (0xff3a2418));
            g.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (led));
            g.setColour (Colours::black.withAlpha (0.6f));
            g.drawEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (led), 0.6f);
            // A faint black copy of the label, 0.7 units higher, sits under the grey label.
            drawLabel (g, label, font, textArea.translated (0.0f, -0.7f), Justification::centred, Colours::black.withAlpha (0.5f));
            drawLabel (g, label, font, textArea, Justification::centred, labelGrey);
        }
        Graphics (img).drawImageAt (half, 0, state * h * density);
    }
    return img;
}

//==============================================================================
Image drawSliderThumb (int density)
{
    auto img = newImage (thumbW, thumbH, density);
    Graphics g (img);
    useEditorUnits (g, density);
    auto cap = capBounds;

    // cast shadow onto the panel
    {
        // The shadow is drawn on its own image and blurred with a radius scaled by density, so the
        // blur is the same size in editor units at every density. drawLayer then places it pixel
        // for pixel despite g's scale.
        auto shadow = newImage (thumbW, thumbH, density);
        Graphics sg (shadow);
        useEditorUnits (sg, density);
        sg.setColour (Colours::black.withAlpha (0.8f));
        sg.fillRoundedRectangle (cap.translated (1.0f, 3.0f), 5.0f);
        drawLayer (g, blurred (shadow, 2.5f * (float) density), density);
    }

    // pointer towards the display
    Path pointer;
    // The triangle points left, reaching 6 units out from the cap's left edge and spanning 10
    // units in height, and its right side sits 1 unit inside the cap.
    pointer.addTriangle (cap.getX() - 6.0f, cap.getCentreY(), cap.getX() + 1.0f, cap.getCentreY() - 5.0f,
                         cap.getX() + 1.0f, cap.getCentreY() + 5.0f);
    g.setColour (Colour (0xffb5b9bf));
    g.fillPath (pointer);

    // machined body
    g.setGradientFill (ColourGradient (Colour (0xffc3c7cd), 0.0f, cap.getY(), Colour (0xff5b5f66), 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 5.0f);
    g.setGradientFill (ColourGradient (Colour (0xff9a9ea5), 0.0f, cap.getY() + 2.0f, Colour (0xff6c7077), 0.0f, cap.getBottom() - 2.0f, false));
    g.fillRoundedRectangle (cap.reduced (1.5f), 4.0f);
    g.setColour (Colours::white.withAlpha (0.5f));
    g.fillRect (cap.reduced (4.0f, 0.0f).withHeight (1.0f).translated (0.0f, 0.5f));
    g.setColour (Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (cap, 5.0f, 1.0f);

    // grip ridges right of the readout, over the groove
    for (float x = 314.0f; x <= 338.0f; x += 3.0f)
    {
        g.setColour (Colours::black.withAlpha (0.45f));
        g.fillRect (Rectangle<float> (x, cap.getY() + 6.0f, 1.0f, cap.getHeight() - 12.0f));
        g.setColour (Colours::white.withAlpha (0.35f));
        g.fillRect (Rectangle<float> (x + 1.0f, cap.getY() + 6.0f, 1.0f, cap.getHeight() - 12.0f));
    }
    // amber index line across the grip marks the handle's exact position
    g.setColour (Colours::black.withAlpha (0.5f));
    // A 3-unit dark band sits under the 1.5-unit orange line, and both are 30 units wide starting
    // at x 312.
    g.fillRect (Rectangle<float> (312.0f, cap.getCentreY() - 1.0f, 30.0f, 3.0f));
    g.setColour (orange);
    g.fillRect (Rectangle<float> (312.0f, cap.getCentreY() - 0.5f, 30.0f, 1.5f));

    // readout window: the digits land at x 265.. 304, y 19.. 38
    auto window = Rectangle<float> ((float) digitX0 - 3.0f, (float) digitTopInThumb - 3.0f, 3.0f * digitW + 6.0f, (float) digitH + 6.0f);
    g.setColour (Colours::white.withAlpha (0.35f));
    // A light copy one unit lower shows below the window as a lower lip.
    g.fillRoundedRectangle (window.translated (0.0f, 1.0f), 2.5f);
    g.setColour (Colour (0xff0a0908));
    g.fillRoundedRectangle (window, 2.5f);
    g.setGradientFill (ColourGradient (Colours::black, 0.0f, window.getY(), Colour (0xff1a1310), 0.0f, window.getBottom(), false));
    g.fillRoundedRectangle (window.reduced (1.0f), 2.0f);
    // ghost segments of an unlit readout
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 7; ++s)
        {
            g.setColour (Colour (0xff1f1612));
            g.fillPath (segmentPath (s, digitCell), AffineTransform::translation ((float) (digitX0 + i * digitW), (float) digitTopInThumb));
        }
    return img;
}
} // namespace artwork
