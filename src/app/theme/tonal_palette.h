#pragma once

#include <QColor>

namespace sorvane::app {

// Colours of one hue and chroma at any tone (CIE L*, 0 black to 100 white). Chroma is reduced
// where the colour would fall outside sRGB, so every tone exists.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

    // The hue (degrees) and chroma of a colour in CIE LCh(ab).
    static TonalPalette fromColor(QColor color);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    TonalPalette withChroma(double chroma) const { return {hue_, chroma}; }
    TonalPalette rotated(double degrees) const;

    QColor tone(double tone) const;

private:
    double hue_;
    double chroma_;
};

} // namespace sorvane::app
