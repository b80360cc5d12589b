#pragma once

#include "app/models/selected_file.h"

#include <QWidget>

#include <vector>

namespace sorvane::app {

// The selection in brief: a document or picture glyph, the name (or the count) and the detail
// (or every name).
QWidget* makeFileTile(const std::vector<SelectedFile>& files, QWidget* parent);

} // namespace sorvane::app
