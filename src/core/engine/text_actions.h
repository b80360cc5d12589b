#pragma once

#include <string_view>

namespace sorvane {

struct EngineJob;

// extract_text (the text layer of every page) and ocr (text recognised on every rendered page):
// one UTF-8 text file per input PDF.
bool isTextAction(std::string_view action);
void runTextAction(EngineJob& job);

} // namespace sorvane
