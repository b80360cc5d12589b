#pragma once

#include <QAbstractButton>
#include <QKeyEvent>

namespace sorvane::app {

// Return and Enter press a focused button as Space does, so that a keyboard user can run the
// action the ring points at with either key. True when the key was used.
inline bool clickOnEnter(QAbstractButton* button, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier || !button->isEnabled())
        return false;
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

} // namespace sorvane::app
