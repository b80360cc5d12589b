#pragma once

#include "channel/value.h"
#include "core/universal/tool_invocation.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The ImageMagick command lines of the image conversion and the image tools, built from the
// job's options. Pure: option checks throw ConversionFailure before any command exists.

namespace sorvane::universal {

// The shared conversion: the first frame of the input, upright, with resource limits, the
// caller's processing steps, transparency flattened onto white for jpg, bmp and heic, no
// metadata, and the quality option (0.9 by default, 0.1 ... 1.0).
ToolInvocation imageInvocation(const std::filesystem::path& input, const std::filesystem::path& output,
                               const std::vector<std::string>& arguments, const channel::Map& options,
                               const std::filesystem::path& workspace);

// The rectangle of the image tools crop and redact, in pixels of the upright image.
struct ImageRectangle {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

ImageRectangle imageRectangle(const channel::Map& options);
// Throws "The rectangle must fit within the oriented image's width and height." unless the
// rectangle lies inside an upright image of the given size.
void checkRectangle(const ImageRectangle& rectangle, std::int64_t width, std::int64_t height);

// Whether the tool draws or cuts a rectangle that must be checked against the image first.
bool usesRectangle(std::string_view tool);

// The processing steps of an image tool. `font` is the file the annotate tool draws with. Throws
// "This image tool is unavailable." for an unknown tool and the option messages of each tool.
std::vector<std::string> imageToolArguments(std::string_view tool, const channel::Map& options,
                                            const std::filesystem::path& font);
std::vector<std::string> rectangleArguments(std::string_view tool, const ImageRectangle& rectangle);

// "result-<word>.jpg" for compress of a JPEG ("result-compressed.jpg"), "result-<word>.png"
// otherwise (see toolResultWord).
std::string imageToolOutputName(std::string_view tool, const std::filesystem::path& input);

inline constexpr double imageTimeout = 120;
inline constexpr std::size_t maxAnnotationLength = 2000;

} // namespace sorvane::universal
