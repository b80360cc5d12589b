// Temporary stand-ins for the operations that are declared in pending_operations.h and not yet
// part of this build. The catalog never offers a capability that reaches one of them as
// available; should one be reached anyway, it fails like any unavailable operation.
#include "core/universal/pending_operations.h"

#include "core/base/conversion_failure.h"

namespace sorvane::universal {

namespace {

[[noreturn]] void pending()
{
    throw ConversionFailure::message("This operation is not available in this version yet.");
}

} // namespace

void media(const FileInfo&, const std::string&, const std::optional<std::string>&, const std::filesystem::path&,
           const channel::Map&, const std::filesystem::path&, CancellationToken&)
{
    pending();
}

std::vector<std::filesystem::path> combined(const std::vector<FileInfo>&, const std::string&,
                                            const std::filesystem::path&, const channel::Map&, CancellationToken&)
{
    pending();
}

std::vector<std::filesystem::path> tool(const FileInfo&, const std::string&, const std::filesystem::path&,
                                        const channel::Map&, CancellationToken&)
{
    pending();
}

void image(const std::filesystem::path&, const std::filesystem::path&, const std::vector<std::string>&,
           const channel::Map&, const std::filesystem::path&, CancellationToken&)
{
    pending();
}

std::string recognize(const std::filesystem::path&, CancellationToken&)
{
    pending();
}

void document(const std::string&, const std::filesystem::path&, const std::string&, const std::filesystem::path&,
              CancellationToken&, bool)
{
    pending();
}

void convertDocument(const FileInfo&, const std::string&, const std::filesystem::path&, const std::filesystem::path&,
                     CancellationToken&)
{
    pending();
}

std::string readText(const FileInfo&, const std::filesystem::path&, CancellationToken&)
{
    pending();
}

std::string pdfText(const std::filesystem::path&, const std::filesystem::path&, bool, CancellationToken&)
{
    pending();
}

void office(const std::filesystem::path&, const std::string&, const std::filesystem::path&,
            const std::filesystem::path&, CancellationToken&)
{
    pending();
}

void appleOffice(const FileInfo&, const std::string&, const std::filesystem::path&, const std::filesystem::path&,
                 CancellationToken&)
{
    pending();
}

} // namespace sorvane::universal
