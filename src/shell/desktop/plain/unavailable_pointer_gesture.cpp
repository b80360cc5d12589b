/*
 * Turning the gesture on only records why it is unavailable; it stays off.
 */
#include "shell/desktop/plain/unavailable_pointer_gesture.h"

#include "shell/desktop/shell_texts.h"

namespace sorvane {

bool UnavailablePointerGesture::setEnabled(bool on)
{
    status_ = on ? reason_ : texts::gestureOff;
    return !on;
}

} // namespace sorvane
