#pragma once

// Internal to the PDF wrapper: MuPDF contexts, error translation and owning handles. Only the
// wrapper's .cpp files include this header.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <memory>
#include <type_traits>

namespace sorvane::mupdf {

// A context of its own for one document: a clone of one process-wide base context, so all
// documents share the allocator, the locks and the resource store while each has its own error
// stack. Throws PlatformError when MuPDF cannot create it.
struct ContextDeleter {
    void operator()(fz_context* ctx) const noexcept { fz_drop_context(ctx); }
};
using ContextPtr = std::unique_ptr<fz_context, ContextDeleter>;
ContextPtr newContext();

// MuPDF reports errors with setjmp/longjmp. tryCall runs body(ctx, data) inside fz_try and is the
// only place where an fz_try block exists; it returns false when MuPDF threw.
bool tryCall(fz_context* ctx, void (*body)(fz_context*, void*), void* data) noexcept;

// Throws the error caught by the last failed tryCall on ctx as PlatformError.
[[noreturn]] void throwCaught(fz_context* ctx);

// Runs body(ctx) inside fz_try and turns a MuPDF error into PlatformError.
//
// The body is jumped out of when MuPDF throws, so it must not create objects with destructors
// (no std::string, no containers, no owning pointers) and must not throw; it may only call MuPDF
// and assign plain values or pointers captured by reference. Owning wrappers are made after
// guarded() returns. One body should create at most one object that needs dropping.
template <class Body>
void guarded(fz_context* ctx, Body&& body)
{
    using BodyType = std::remove_reference_t<Body>;
    auto thunk = [](fz_context* c, void* data) noexcept { (*static_cast<BodyType*>(data))(c); };
    if (!tryCall(ctx, thunk, &body)) {
        throwCaught(ctx);
    }
}

// Owning handles for MuPDF objects; each remembers the context that drops it.
inline void drop(fz_context* c, fz_pixmap* p) noexcept
{
    fz_drop_pixmap(c, p);
}
inline void drop(fz_context* c, fz_device* p) noexcept
{
    fz_drop_device(c, p);
}
inline void drop(fz_context* c, fz_stext_page* p) noexcept
{
    fz_drop_stext_page(c, p);
}
inline void drop(fz_context* c, fz_buffer* p) noexcept
{
    fz_drop_buffer(c, p);
}
inline void drop(fz_context* c, fz_output* p) noexcept
{
    fz_drop_output(c, p);
}
inline void drop(fz_context* c, fz_stream* p) noexcept
{
    fz_drop_stream(c, p);
}
inline void drop(fz_context* c, fz_image* p) noexcept
{
    fz_drop_image(c, p);
}
inline void drop(fz_context* c, pdf_page* p) noexcept
{
    fz_drop_page(c, &p->super);
}
inline void drop(fz_context* c, pdf_obj* p) noexcept
{
    pdf_drop_obj(c, p);
}
inline void drop(fz_context* c, pdf_document* p) noexcept
{
    pdf_drop_document(c, p);
}

template <class T>
struct Dropper {
    fz_context* ctx = nullptr;
    void operator()(T* p) const noexcept { drop(ctx, p); }
};
template <class T>
using Owned = std::unique_ptr<T, Dropper<T>>;

template <class T>
Owned<T> own(fz_context* ctx, T* p) noexcept
{
    return Owned<T>(p, Dropper<T>{ctx});
}

// An empty handle to be filled with reset() inside a guarded() body.
template <class T>
Owned<T> empty(fz_context* ctx) noexcept
{
    return Owned<T>(nullptr, Dropper<T>{ctx});
}

} // namespace sorvane::mupdf
