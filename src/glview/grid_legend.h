// The screen grid's spacing and the colour legends drawn over the lit scene.
#pragma once

#include "glview/gl_text.h"
#include "cadhost/windows.h"

#include <memory>
#include <string>
#include <vector>

namespace QLNGL {

// The grid step for a span of world units: about 40 minor divisions from the 1, 2.5, 5 sequence.
double GridStep(double span);
// Blue through green to red over [min, max].
COLORREF RampColour(double min, double max, double v);
// The 20 label texts of a legend from the bottom up.
std::vector<std::string> LegendLabels(double min, double max, short decimals);

class ColourLegend {
public:
    // Builds the bar's list (20 ramp-coloured boxes at the side, unit coordinates) and the label
    // font; the current context must be the view's.
    ColourLegend(double min, double max, short decimals, unsigned char side, int colourMode, CGLView* view);
    ~ColourLegend();
    ColourLegend(const ColourLegend&) = delete;
    ColourLegend& operator=(const ColourLegend&) = delete;
    void Draw(int a, int b);

    GLuint list = 0;
    GLText label;
    int colourMode = 0;
    double minimum = 0;
    double maximum = 1;
    unsigned char side = 0;
    short decimals = 0;

private:
    std::unique_ptr<GLBitmapFont> font_;
};

}  // namespace QLNGL
