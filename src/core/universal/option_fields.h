#pragma once

#include "core/base/image_limits.h"
#include "core/files/file_capability.h"

// The option fields of the catalog's capabilities: the label and default the screen shows and the
// bounds the engine enforces. The rows offer them and the operations read their options through
// them, so a bound is declared once.

namespace sorvane::universal::fields {

// The longest time any media option may name, one day in seconds.
inline constexpr double maxSeconds = 86400;

inline const OptionField formatQuality{"quality", "Quality (0.1–1)", 0.9, "number", 0.1, 1};
inline const OptionField ocr{"ocr", "OCR scanned pages", true, "bool"};
inline const OptionField compressQuality{"quality", "Quality (0.1–1)", 0.75, "number", 0.1, 1};

// The rectangle of crop and redact; a video frame's side must be at least 2 pixels for its encoder.
inline const OptionField imageX{"x", "Left (pixels)", 0, "number", 0, maxImageSide};
inline const OptionField imageY{"y", "Top (pixels)", 0, "number", 0, maxImageSide};
inline const OptionField imageWidth{"width", "Width (pixels)", 100, "number", 1, maxImageSide};
inline const OptionField imageHeight{"height", "Height (pixels)", 100, "number", 1, maxImageSide};
inline const OptionField videoX = imageX;
inline const OptionField videoY = imageY;
inline const OptionField videoWidth{"width", "Width (pixels)", 100, "number", 2, maxImageSide};
inline const OptionField videoHeight{"height", "Height (pixels)", 100, "number", 2, maxImageSide};

inline const OptionField start{"start", "Start (seconds)", 0, "number", 0, maxSeconds};
inline const OptionField end{"end", "End (seconds)", 5, "number", 0.01, maxSeconds};
inline const OptionField snapshotTime{"start", "Time (seconds)", 0, "number", 0, maxSeconds};
inline const OptionField speed{"speed", "Playback speed (0.25–4)", 1.5, "number", 0.25, 4};
inline const OptionField segmentSeconds{"seconds", "Segment length (seconds)", 30, "number", 0.1, maxSeconds};
inline const OptionField channels{"channels", "Channels (1 or 2)", 1, "number", 1, 2};

inline const OptionField color{"color", "Color (#RRGGBB)", "#FFFFFF", "text"};
inline const OptionField annotation{"text", "Annotation", "Note", "text"};
inline const OptionField annotateX{"x", "Left (pixels)", 20, "number", 0, maxImageSide};
inline const OptionField annotateY{"y", "Top (pixels)", 20, "number", 0, maxImageSide};
inline const OptionField maxDimension{"maxDimension", "Maximum dimension (pixels)", 1600, "number", 16, maxImageSide};
inline const OptionField rotation{"rotation", "Rotation (0, 90, 180, 270)", 0, "number", 0, maxImageSide};

} // namespace sorvane::universal::fields
