#pragma once

#include <QProxyStyle>

namespace sorvane {

// The desktop's style with the palette theme's tooltip delay (400 ms), so that the wheel's
// tooltips appear as the theme means them to.
class TooltipDelayStyle : public QProxyStyle {
public:
    static constexpr int tooltipDelayMs = 400;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace sorvane
