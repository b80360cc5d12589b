#pragma once

// UniversalFormats: the built-in readers and writers of text-based formats (subtitles, delimited
// tables, the one-sheet workbook, plain-text PDFs), which need no outside converter: their content
// is made here. Only the workbook runs a tool, `zip`, to pack the parts it wrote. Stateless.
#include "core/formats/delimited_text.h"
#include "core/formats/subtitles.h"
#include "core/formats/table.h"
#include "core/formats/text_pdf.h"
#include "core/formats/workbook.h"
#include "core/formats/xml_escape.h"
