#include "core/platform/mupdf_support.h"

#include "core/platform/platform_error.h"

#include <mutex>
#include <string>

namespace sorvane::mupdf {
namespace {

std::mutex locks[FZ_LOCK_MAX];

void lockMutex(void*, int lock)
{
    locks[lock].lock();
}
void unlockMutex(void*, int lock)
{
    locks[lock].unlock();
}

// MuPDF prints warnings and errors to stderr by default; ours reach the caller as exceptions.
void ignoreMessage(void*, const char*) {}

void silence(fz_context* ctx)
{
    fz_set_warning_callback(ctx, ignoreMessage, nullptr);
    fz_set_error_callback(ctx, ignoreMessage, nullptr);
}

// What MuPDF keeps of decoded images, fonts and other resources for reuse, shared by every
// document. Its own default (256 MB) keeps every scan a job has rendered; a page's decoded scan
// is seldom drawn again, so a smaller store caps the memory of long exports and lets the memory
// of old scans be reused instead of asking the system for fresh pages for each one.
constexpr std::size_t storeBytes = 32 * 1024 * 1024;

fz_context* baseContext()
{
    static fz_context* const base = [] {
        const fz_locks_context lockContext{nullptr, lockMutex, unlockMutex};
        fz_context* ctx = fz_new_context(nullptr, &lockContext, storeBytes);
        if (ctx != nullptr) {
            silence(ctx);
        }
        return ctx;
    }();
    return base;
}

} // namespace

ContextPtr newContext()
{
    fz_context* base = baseContext();
    fz_context* ctx = base != nullptr ? fz_clone_context(base) : nullptr;
    if (ctx == nullptr) {
        throw PlatformError("MuPDF could not create a context.");
    }
    silence(ctx);
    return ContextPtr(ctx);
}

bool tryCall(fz_context* ctx, void (*body)(fz_context*, void*), void* data) noexcept
{
    bool ok = true;
    fz_try(ctx)
    {
        body(ctx, data);
    }
    fz_catch(ctx)
    {
        ok = false;
    }
    return ok;
}

void throwCaught(fz_context* ctx)
{
    const char* message = fz_caught_message(ctx);
    throw PlatformError(message != nullptr && *message != '\0' ? message : "MuPDF failed.");
}

} // namespace sorvane::mupdf
