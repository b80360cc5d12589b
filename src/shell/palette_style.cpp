/*
 * Passes every style hint to the base QProxyStyle except the tooltip wake-up delay, which returns
 * tooltipDelayMs.
 */
#include "shell/palette_style.h"

namespace sorvane {

int PaletteStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return tooltipDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace sorvane
