#pragma once

namespace sorvane {

struct EngineJob;

// Handlers of the native text actions (declared in native_actions.cpp): one UTF-8 text file per
// input PDF, or for ocr with "searchablePdf" one searchable PDF per input.

// extract_text: the text layer of every page.
void extractText(EngineJob& job);
// ocr: the text recognised on every rendered page; with "searchablePdf", the pages as they are
// with that text laid over them invisibly.
void recognizeText(EngineJob& job);

} // namespace sorvane
