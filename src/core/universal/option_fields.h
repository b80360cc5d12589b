/*
 * Each constant is an OptionField built with designated initialisers: the key under which a job's
 * options carry it, its kind, a screen label, a default and, for numbers, an inclusive minimum and
 * maximum. Several fields share a key with different defaults or bounds ("quality", "x", "y",
 * "width", "height", "start"), so an operation picks the field that matches its own use. The
 * number and integer readers in option_readers take the field's default as fallback and treat a
 * missing bound as unbounded. Boolean and text fields carry no bounds, so those readers only bound
 * numeric fields.
 */
#pragma once

#include "core/base/image_limits.h"
#include "core/files/option_field.h"

// The option fields of the catalog's capabilities: the label and default the screen shows and the
// bounds the engine enforces. The rows offer them and the operations read their options through
// them, so a bound is declared once.

namespace sorvane::universal::fields {

// The longest time any media option may name, one day in seconds.
inline constexpr double maxSeconds = 86400;

// Read as a real number, so 0.85 passes, while 0.05 or 1.5 is refused with "Quality must be
// between 0.1 and 1.0.", because decimal() writes the whole bound 1 as "1.0".
inline const OptionField formatQuality{.key = "quality",
                                       .kind = OptionKind::number,
                                       .label = "Quality (0.1–1)",
                                       .defaultValue = 0.9,
                                       .minimum = 0.1,
                                       .maximum = 1};
// A boolean field, so it declares no minimum or maximum; its default is on.
inline const OptionField ocr{.key = "ocr",
                             .kind = OptionKind::boolean,
                             .label = "OCR scanned pages",
                             .defaultValue = true};
// Same key "quality" and same bounds as formatQuality, but the default is 0.75, so an absent
// option reads differently depending on which of the two fields the operation reads it through.
inline const OptionField compressQuality{.key = "quality",
                                         .kind = OptionKind::number,
                                         .label = "Quality (0.1–1)",
                                         .defaultValue = 0.75,
                                         .minimum = 0.1,
                                         .maximum = 1};

// The rectangle of crop and redact; a video frame's side must be at least 2 pixels for its encoder.
inline const OptionField imageX{.key = "x",
                                .kind = OptionKind::number,
                                .label = "Left (pixels)",
                                .defaultValue = 0,
                                .minimum = 0,
                                .maximum = maxImageSide};
// Same bounds as the left edge: an offset of 0 is allowed, only the sides need a positive minimum.
inline const OptionField imageY{.key = "y",
                                .kind = OptionKind::number,
                                .label = "Top (pixels)",
                                .defaultValue = 0,
                                .minimum = 0,
                                .maximum = maxImageSide};
// Minimum 1 rather than 0, so a width of 0 is refused by the bounds check and the rectangle is
// never empty.
inline const OptionField imageWidth{.key = "width",
                                    .kind = OptionKind::number,
                                    .label = "Width (pixels)",
                                    .defaultValue = 100,
                                    .minimum = 1,
                                    .maximum = maxImageSide};
inline const OptionField imageHeight{.key = "height",
                                     .kind = OptionKind::number,
                                     .label = "Height (pixels)",
                                     .defaultValue = 100,
                                     .minimum = 1,
                                     .maximum = maxImageSide};
// A full copy of imageX, key and bounds included, since a frame's offset has no stricter rule than
// an image's.
inline const OptionField videoX = imageX;
inline const OptionField videoY = imageY;
// Differs from imageWidth only in its minimum of 2.
inline const OptionField videoWidth{.key = "width",
                                    .kind = OptionKind::number,
                                    .label = "Width (pixels)",
                                    .defaultValue = 100,
                                    .minimum = 2,
                                    .maximum = maxImageSide};
inline const OptionField videoHeight{.key = "height",
                                     .kind = OptionKind::number,
                                     .label = "Height (pixels)",
                                     .defaultValue = 100,
                                     .minimum = 2,
                                     .maximum = maxImageSide};

// Each field bounds only its own value; whether start lies before end is not expressed by these
// declarations.
inline const OptionField start{.key = "start",
                               .kind = OptionKind::number,
                               .label = "Start (seconds)",
                               .defaultValue = 0,
                               .minimum = 0,
                               .maximum = maxSeconds};
// Minimum 0.01 instead of 0, so an end of 0 seconds is refused; with start's default of 0, two
// unset options give a five-second span.
inline const OptionField end{.key = "end",
                             .kind = OptionKind::number,
                             .label = "End (seconds)",
                             .defaultValue = 5,
                             .minimum = 0.01,
                             .maximum = maxSeconds};
// Reads the same key "start" with the same bounds as the start field and shows only a different
// label, so one option value serves either use.
inline const OptionField snapshotTime{.key = "start",
                                      .kind = OptionKind::number,
                                      .label = "Time (seconds)",
                                      .defaultValue = 0,
                                      .minimum = 0,
                                      .maximum = maxSeconds};
// Bounds 0.25 to 4 inclusive; text such as "+2" reads as 2, because the readers accept one leading
// plus sign.
inline const OptionField speed{.key = "speed",
                               .kind = OptionKind::number,
                               .label = "Playback speed (0.25–4)",
                               .defaultValue = 1.5,
                               .minimum = 0.25,
                               .maximum = 4};
// A lower bound of 0.1 seconds rules out zero-length segments; the upper bound is the one-day
// maxSeconds.
inline const OptionField segmentSeconds{.key = "seconds",
                                        .kind = OptionKind::number,
                                        .label = "Segment length (seconds)",
                                        .defaultValue = 30,
                                        .minimum = 0.1,
                                        .maximum = maxSeconds};
// Declared as a number: read through the integer reader, 1.5 passes the bounds and is then refused
// as not a whole number, while 3 is refused as out of range.
inline const OptionField channels{.key = "channels",
                                  .kind = OptionKind::number,
                                  .label = "Channels (1 or 2)",
                                  .defaultValue = 1,
                                  .minimum = 1,
                                  .maximum = 2};

// No bounds are declared; the "#" plus six hex digits check is made by color() in option_readers,
// whose default text matches this one.
inline const OptionField color{.key = "color",
                               .kind = OptionKind::text,
                               .label = "Color (#RRGGBB)",
                               .defaultValue = "#FFFFFF"};
inline const OptionField annotation{.key = "text",
                                    .kind = OptionKind::text,
                                    .label = "Annotation",
                                    .defaultValue = "Note"};
// Same key "x" and bounds as imageX, but the default is 20, so an annotation placed without
// options starts 20 pixels in from the left.
inline const OptionField annotateX{.key = "x",
                                   .kind = OptionKind::number,
                                   .label = "Left (pixels)",
                                   .defaultValue = 20,
                                   .minimum = 0,
                                   .maximum = maxImageSide};
inline const OptionField annotateY{.key = "y",
                                   .kind = OptionKind::number,
                                   .label = "Top (pixels)",
                                   .defaultValue = 20,
                                   .minimum = 0,
                                   .maximum = maxImageSide};
// Its messages show the key as "Maxdimension", because displayKey lower-cases every letter after a
// word's first.
inline const OptionField maxDimension{.key = "maxDimension",
                                      .kind = OptionKind::number,
                                      .label = "Maximum dimension (pixels)",
                                      .defaultValue = 1600,
                                      .minimum = 16,
                                      .maximum = maxImageSide};
inline const OptionField rotation{.key = "rotation",
                                  .kind = OptionKind::number,
                                  .label = "Rotation (0, 90, 180, 270)",
                                  .defaultValue = 0,
                                  .minimum = 0,
                                  .maximum = maxImageSide};

} // namespace sorvane::universal::fields
