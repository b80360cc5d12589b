#pragma once

// libjpeg's errors for our wrappers of it. libjpeg reports a failure by calling a function that
// must not return: this one keeps libjpeg's message and jumps back to the setjmp of the function
// that made the call, which must hold only plain data, so that the jump skips no C++ object.
// Include after <cstdio> and <jpeglib.h>.

#include <csetjmp>

namespace sorvane::jpeg {

struct Errors {
    jpeg_error_mgr library; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool outOfMemory; // set by our own callbacks before they report a failure
    bool warned;      // set by noteWarning
};

inline Errors& errorsOf(j_common_ptr info)
{
    return *reinterpret_cast<Errors*>(info->err);
}

[[noreturn]] inline void failed(j_common_ptr info)
{
    (*info->err->format_message)(info, errorsOf(info).message);
    std::longjmp(errorsOf(info).jump, 1);
}

inline void silent(j_common_ptr) {}

// Warnings (damaged data that libjpeg repairs its own way) are remembered, not printed.
inline void noteWarning(j_common_ptr info, int level)
{
    if (level < 0)
        errorsOf(info).warned = true;
}

// libjpeg's standard error manager in `errors`, failing through failed() and printing nothing;
// the pointer to hand to the compressor or decompressor as its `err`.
inline jpeg_error_mgr* useErrors(Errors& errors)
{
    jpeg_error_mgr* library = jpeg_std_error(&errors.library);
    library->error_exit = failed;
    library->output_message = silent;
    return library;
}

} // namespace sorvane::jpeg
