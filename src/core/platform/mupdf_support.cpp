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

fz_context* baseContext()
{
    static fz_context* const base = [] {
        const fz_locks_context lockContext{nullptr, lockMutex, unlockMutex};
        fz_context* ctx = fz_new_context(nullptr, &lockContext, FZ_STORE_DEFAULT);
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
