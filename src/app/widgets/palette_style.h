#pragma once

class QLineEdit;
class QScrollArea;

namespace sorvane::app {

// Gives a text field the theme's look: filled with on-surface at 3.5 %, a 12-radius outline in
// the outline variant (fainter while enabled and unfocused, primary when focused), and padding of
// 14 by 12. Colours come from the field's palette when it paints.
void styleField(QLineEdit* field);

// A scroll area without a frame or background whose scroll bar is a thin rounded handle.
void styleScrollArea(QScrollArea* area);

} // namespace sorvane::app
