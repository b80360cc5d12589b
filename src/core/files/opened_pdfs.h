#pragma once

#include "core/platform/pdf_document.h"

#include <ctime>
#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace sorvane {

// What tells one state of a file from another: the file it is and when and how big it last was.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // The file at `path` as it is now (symbolic links followed); empty when it cannot be read.
    static std::optional<FileIdentity> of(const std::filesystem::path& path);
    bool operator==(const FileIdentity& other) const;
};

// A PDF that passed inspection, with the state of the file it was read from.
struct OpenedPdf {
    FileIdentity identity;
    PdfDocument document;
};

// Hands a PDF that was opened and checked on to the next step of the same job (inspection to the
// page count, the page count to the action, the action to the first thread that renders), so that
// a job parses its input once rather than at every step. A document is handed on only while a
// Scope is alive (a job is running), to one taker, and only when the file is still in the state it
// was read in: a file changed in between is opened and judged afresh. Thread-safe; a document
// taken by one thread is used by that thread alone.
class OpenedPdfs {
public:
    // The most documents kept at once: the most inputs of one job.
    static constexpr std::size_t maxKept = 100;

    // While one is alive, keep() keeps; when the last one ends, every kept document is let go.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Keeps the document for the next take() of the same file; without a Scope it is let go. The
    // caller keeps no copy of it.
    static void keep(OpenedPdf&& opened);
    // The kept document of the file at `path` if the file is still in the state it was read in
    // (it is no longer kept then), or nothing.
    static std::optional<OpenedPdf> take(const std::filesystem::path& path);
};

} // namespace sorvane
