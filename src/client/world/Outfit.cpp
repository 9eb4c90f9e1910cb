/*
 * Computes the colour of an outfit colour index and puts an outfit's clothes back to their
 * defaults. The table exists as arithmetic: column 0 is a grey ramp, and the other columns are
 * hues whose saturation and value come from the row. resetClothes goes through the colour setters,
 * which call getOutfitColor, so indexes and kept colours change together.
 */
#include "client/world/Outfit.h"

namespace {

constexpr int kColorColumns = 19;
constexpr int kColorRows = 7;
constexpr int kColorCount = kColorColumns * kColorRows;

/// int(x * 255) / 255 with the product in single precision, as the palette has always been quantised.
float quantise(float channel)
{
    // The cast below truncates: 0.5 gives 127.5, then 127 / 255.
    const float scaled = channel * 255.0f;
    return float(int(scaled)) / 255.0f;
}

} // namespace

Color getOutfitColor(int index)
{
    if (index < 0 || index >= kColorCount)
        index = 0;

    const int row = index / kColorColumns;
    const int column = index % kColorColumns;
    // Index 114 is row 6, column 0, so v is 1/7 and quantises to 36 / 255.
    if (column == 0) {
        const float v = 1.0f - float(row) / float(kColorRows);
        return {quantise(v), quantise(v), quantise(v), 1.0f};
    }

    static constexpr float kSaturation[kColorRows] = {0.25f, 0.25f, 0.5f, 0.667f, 1.0f, 1.0f, 1.0f};
    static constexpr float kValue[kColorRows] = {1.0f, 0.75f, 0.75f, 0.75f, 1.0f, 0.75f, 0.5f};
    // Index 94 is row 4, column 18: the hue is 1, h is 6, and sector 5 gives b = 1 - 1 * (6 - 5) =
    // 0, which is pure red.
    const float hue = float(double(column) / 18.0);
    const float s = kSaturation[row];
    const float v = kValue[row];
    const float m = (1.0f - s) * v;
    const float c = v - m;
    const float h = hue * 6.0f;

    // Column 15 narrows to a float just under 5/6 and so lands in sector 4, whose end meets the
    // start of sector 5 at the same magenta.
    const double wideHue = hue;
    int sector = 5;
    if (wideHue < 1.0 / 6.0)
        sector = 0;
    else if (wideHue < 1.0 / 3.0)
        sector = 1;
    else if (wideHue < 0.5)
        sector = 2;
    else if (wideHue < 2.0 / 3.0)
        sector = 3;
    else if (wideHue < 5.0 / 6.0)
        sector = 4;

    float r = 0, g = 0, b = 0;
    switch (sector) {
    case 0:
        r = v, g = hue * (c * 6.0f) + m, b = m;
        break;
    case 1:
        r = v - c * (h - 1.0f), g = v, b = m;
        break;
    case 2:
        r = m, g = v, b = c * (h - 2.0f) + m;
        break;
    case 3:
        r = m, g = v - c * (h - 3.0f), b = v;
        break;
    case 4:
        r = c * (h - 4.0f) + m, g = m, b = v;
        break;
    default:
        r = v, g = m, b = v - c * (h - 5.0f);
        break;
    }
    return {quantise(r), quantise(g), quantise(b), 1.0f};
}

// Keeps the category, both type ids and the addons; a caller that wants those changed sets them
// itself.
void Outfit::resetClothes()
{
    setHead(0);
    setBody(0);
    setLegs(0);
    setFeet(0);
    setMountHead(0);
    setMountBody(0);
    setMountLegs(0);
    setMountFeet(0);
    m_mount = 0;
    m_companion = 0;
    m_companionFlying = false;
    m_footprint = 0;
    m_wings = 0;
    m_headEffect = m_bodyEffect = m_legsEffect = m_feetEffect = 0;
    m_mountHeadEffect = m_mountBodyEffect = m_mountLegsEffect = m_mountFeetEffect = 0;
}
