/*
 * Helpers shared by the media operation tests: they make inputs with ffmpeg and ImageMagick, read
 * results back through ffprobe's JSON and the image decoder, count the tool runs an operation
 * logged, and turn a thrown failure into its text. Every helper that runs a program throws a
 * runtime_error carrying stderr when the program exits nonzero, so a broken fixture stops the test
 * instead of producing a misleading result.
 */
#include "operation_fixtures.h"

#include "core/platform/image.h"
#include "support/run_program.h"

#include <stdexcept>

namespace sorvane::operations_testing {
namespace {

void mustRun(const std::vector<std::string>& argv)
{
    const auto run = test::runProgram(argv);
    if (run.exit != 0)
        throw std::runtime_error(argv.front() + " failed: " + run.err);
}

std::string number(double value)
{
    // std::to_string prints six decimals, so 1 becomes 1.000000, which ffmpeg's duration option
    // accepts.
    return std::to_string(value);
}

} // namespace

fs::path makeClip(const fs::path& path, const ClipShape& shape)
{
    const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
    std::vector<std::string> argv{"ffmpeg",
                                  "-hide_banner",
                                  "-loglevel",
                                  "error",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc=size=" + size + ":rate=" + std::to_string(shape.rate) +
                                      ":duration=" + number(shape.seconds)};
    // With audio the command has two lavfi inputs and -shortest keeps the output no longer than
    // the shorter stream.
    if (shape.audio)
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + number(shape.seconds)});
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (shape.audio)
        argv.insert(argv.end(), {"-c:a", "aac", "-shortest"});
    argv.push_back(path.string());
    mustRun(argv);
    return path;
}

fs::path makeTone(const fs::path& path, double seconds)
{
    mustRun({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=1000:duration=" + number(seconds), path.string()});
    return path;
}

fs::path makeTextImage(const fs::path& path, const std::string& text)
{
    mustRun({"convert", "-size", "900x200", "xc:white", "-fill", "black", "-font", "DejaVu-Sans", "-pointsize", "64",
             "-annotate", "+30+120", text, path.string()});
    return path;
}

FileInfo fileOf(const fs::path& path, const std::string& kind)
{
    // The third field is left empty; tests give only the path and the kind.
    return FileInfo{path, kind, ""};
}

nlohmann::json probed(const fs::path& file)
{
    const auto run =
        test::runProgram({"ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", file.string()});
    if (run.exit != 0)
        throw std::runtime_error("ffprobe failed: " + run.err);
    return nlohmann::json::parse(run.out);
}

std::vector<std::string> streamTypes(const fs::path& file)
{
    std::vector<std::string> types;
    const nlohmann::json description = probed(file);
    for (const auto& stream : description["streams"])
        types.push_back(stream.value("codec_type", ""));
    return types;
}

double durationOf(const fs::path& file)
{
    // A missing duration reads as 0 rather than throwing.
    return std::stod(probed(file)["format"].value("duration", "0"));
}

double videoDurationOf(const fs::path& file)
{
    const nlohmann::json description = probed(file);
    for (const auto& stream : description["streams"])
        if (stream.value("codec_type", "") == "video")
            return std::stod(stream.value("duration", "0"));
    return 0;
}

int toolRuns(const fs::path& workspace)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(workspace)) {
        const std::string name = entry.path().filename().string();
        // Adds one for each name of the form .process-*.log; other files in the workspace are
        // ignored.
        count += name.starts_with(".process-") && name.ends_with(".log");
    }
    return count;
}

std::string failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const std::exception& e) {
        return failureDescription(e);
    }
    // Returning this text when nothing was thrown makes an expected failure show as a mismatch,
    // not as a crash; exceptions not derived from std::exception still escape.
    return "no failure";
}

std::vector<int> pixelAt(const fs::path& image, int x, int y)
{
    auto source = ImageSource::open(image);
    if (!source)
        throw std::runtime_error("not an image: " + image.string());
    Bitmap bitmap = source->decode(16384);
    const std::uint8_t* pixel =
        bitmap.data() + static_cast<std::size_t>(y) * bitmap.stride() + static_cast<std::size_t>(x * bitmap.bands());
    return std::vector<int>(pixel, pixel + bitmap.bands());
}

Size imageSize(const fs::path& image)
{
    auto source = ImageSource::open(image);
    if (!source)
        throw std::runtime_error("not an image: " + image.string());
    Bitmap bitmap = source->decode(16384);
    return Size{bitmap.width(), bitmap.height()};
}

} // namespace sorvane::operations_testing
