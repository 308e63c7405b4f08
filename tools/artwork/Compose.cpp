/*
 * Renders one editor picture from an Artwork's 1x images and an EditorState. The background, lit
 * display and meter frames are layered first, the display and meters only when the editor is
 * enabled. Then come the two-state button strips, the logo, the slider handle and its digit
 * readout. composeSheet puts several such pictures side by side on a grey sheet. Images are looked
 * up by their 1x names through Artwork's operator[], which calls map::at, so a missing name
 * throws.
 */
#include "Compose.h"
#include "Geometry.h"
#include "dsp/MeterMappings.h"

#include <vector>

namespace artwork
{
Image compose (const Artwork& art, const EditorState& s)
{
    Image out (Image::ARGB, editorW, editorH, true, SoftwareImageType());
    Graphics g (out);
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    g.drawImageAt (art["background.png"], 0, 0);
    if (s.enabled)
    {
        g.drawImageAt (art["display_lit.png"], 0, 0);
        // x is half the visible column width derived from fats. The source and destination
        // rectangles below are identical, so each level frame is clipped without scaling: the left
        // one starts at 175 - x and the right one ends at 175 + x.
        const int x = MeterMappings::columnHalfWidth (s.fats);
        // A zero frame from the mapping fails the if, so nothing is drawn for that meter.
        if (auto k = MeterMappings::levelFrame (s.levelLeft))
            g.drawImage (art[String::formatted ("level_left_%02d.png", k)], 175 - x, 0, 175 + x, 572, 175 - x, 0, 175 + x, 572);
        if (auto k = MeterMappings::levelFrame (s.levelRight))
            g.drawImage (art[String::formatted ("level_right_%02d.png", k)], 0, 0, 175 + x, 572, 0, 0, 175 + x, 572);
        if (auto k = MeterMappings::ringFrame (s.rings))
        {
            g.drawImageAt (art[String::formatted ("ring_left_%d.png", k)], 0, 0);
            g.drawImageAt (art[String::formatted ("ring_right_%d.png", k)], 0, 0);
        }
    }
    auto strip = [&] (const char* name, int x, int y, bool on)
    {
        auto& img = art[name];
        // Each strip stacks the off half above the on half, so on takes its source from row h.
        auto h = img.getHeight() / 2;
        g.drawImage (img, x, y, img.getWidth(), h, 0, on ? h : 0, img.getWidth(), h);
    };
    strip ("button_enable.png", 12, 10, s.enabled);
    strip ("button_bass_off.png", 67, 541, s.bassOff);
    strip ("button_bass_on.png", 138, 541, s.bassOn);
    strip ("button_boost.png", 210, 541, s.boost);
    g.drawImageAt (art["logo.png"], 185, 11);

    g.drawImageAt (art["slider_thumb.png"], 0, handleTop (s.slider));
    if (s.enabled)
    {
        // The readout is (1 - slider) * 100, truncated and cut to three characters: slider 0.5
        // shows "50" and slider 0.0 shows "100".
        auto text = String ((int) ((1.0 - s.slider) * 100.0)).substring (0, 3);
        auto& digits = art["digits.png"];
        // Digits are right-aligned in three cells, so "50" starts one digitW to the right of
        // digitX0.
        int x = digitX0 + (3 - text.length()) * digitW;
        for (auto ch : text)
        {
            // Characters '1' to '9' pick frames 1 to 9; every other character, '0' included, picks
            // frame 0.
            int frame = (ch >= '1' && ch <= '9') ? (int) (ch - '0') : 0;
            g.drawImage (digits, x, digitsTop (s.slider), digitW, digitH, 0, frame * digitH, digitW, digitH);
            x += digitW;
        }
    }
    return out;
}

Image composeSheet (const Artwork& art)
{
    // states[0] keeps the EditorState defaults, and states[4] is disabled, so the sheet shows the
    // unlit look as well.
    std::vector<EditorState> states (5);
    states[1] = { true, 10.0, 1.0, 9.0, 5.0, false, false, true, 0.0 };
    states[2] = { true, 2.0, 4.5, 0.0, 1.0, true, false, false, 1.0 };
    states[3] = { true, 5.0, 5.0, 3.0, 0.0, false, true, false, 0.83 };
    states[4] = { false, 7.0, 9.0, 5.0, 3.0, false, false, false, 0.3 };
    const int gap = 10;
    // The width is five editors plus four gaps, because the final gap is subtracted.
    Image sheet (Image::RGB, (int) states.size() * (editorW + gap) - gap, editorH, true, SoftwareImageType());
    Graphics g (sheet);
    g.fillAll (Colour (0xff808080));
    for (size_t i = 0; i < states.size(); ++i)
        g.drawImageAt (compose (art, states[i]), (int) i * (editorW + gap), 0);
    return sheet;
}
} // namespace artwork
