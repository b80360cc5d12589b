/*
 * Overrides only the tooltip wake-up delay, returning 400 ms, and leaves every other hint to the
 * wrapped style.
 */
#include "shell/windows/tooltip_delay_style.h"

namespace sorvane {

int TooltipDelayStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return tooltipDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace sorvane
