/*
 * Finds each platform module's shared-library file, opens it with dlopen from the first listed
 * folder that holds it, and returns the entry table its exported function gives back.
 * platformModuleEntries caches one table per module behind a mutex; a slot is filled only after a
 * successful open, so a failure is retried on the next call. preloadPlatformModules runs every
 * module through that same cache.
 */
#include "core/platform/platform_module.h"

#include "core/platform/platform_error.h"

#include <array>
#include <mutex>
#include <string>
#include <system_error>

#include <dlfcn.h>

namespace sorvane {

namespace {

struct ModuleFile {
    PlatformModule module;
    const char* fileName;
};

// Declared once: every module and its file; the build names the files the same way
// (src/core/platform/CMakeLists.txt, src/core/formats/CMakeLists.txt).
constexpr std::array moduleFiles{
    ModuleFile{PlatformModule::image, "sorvane-image.so"},
    ModuleFile{PlatformModule::ocr, "sorvane-ocr.so"},
    ModuleFile{PlatformModule::textLayout, "sorvane-text-layout.so"},
    ModuleFile{PlatformModule::fonts, "sorvane-fonts.so"},
    ModuleFile{PlatformModule::graphemes, "sorvane-graphemes.so"},
};

const char* fileNameOf(PlatformModule module)
{
    for (const ModuleFile& file : moduleFiles) {
        if (file.module == module)
            return file.fileName;
    }
    return "";
}

// Two levels let SORVANE_MODULE_ENTRIES expand to its name before it becomes a string; one level
// would quote the macro's own name.
#define SORVANE_STRINGIFY_NAME(name) #name
#define SORVANE_STRINGIFY(name) SORVANE_STRINGIFY_NAME(name)

// Opens the module from the first folder that holds it. The handle is never closed: the module's
// code stays in use until the process ends.
const void* openModule(const char* fileName)
{
    // Kept only when no folder holds the file; otherwise the last dlopen error is thrown.
    std::string failure = "The module " + std::string(fileName) + " is missing from this installation.";
    for (const std::filesystem::path& folder : platformModuleFolders()) {
        const std::filesystem::path file = folder / fileName;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        // RTLD_NOW makes an unresolved dependency fail here, not on a later call.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = dlerror();
            failure = error != nullptr ? error : "The module " + file.string() + " could not be opened.";
            continue;
        }
        auto entries = reinterpret_cast<const void* (*)()>(dlsym(handle, SORVANE_STRINGIFY(SORVANE_MODULE_ENTRIES)));
        // A file that opens without the function ends the search; later folders are not tried.
        if (entries == nullptr)
            throw PlatformError("The module " + file.string() + " has no entry table.");
        return entries();
    }
    throw PlatformError(failure);
}

} // namespace

std::vector<std::filesystem::path> platformModuleFolders()
{
    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty list makes openModule throw its missing-module message.
    if (ec)
        return {};
    const std::filesystem::path folder = executable.parent_path();
    return {folder, (folder / ".." / SORVANE_PRIVATE_LIBRARY_FOLDER).lexically_normal()};
}

const void* platformModuleEntries(PlatformModule module)
{
    static std::mutex mutex;
    static std::array<const void*, moduleFiles.size()> opened{};
    // The enumerator's value indexes the array, so moduleFiles needs one entry per enumerator;
    // at() throws for a value past the end.
    const auto index = static_cast<std::size_t>(module);
    // Held across dlopen, so concurrent first calls wait instead of opening a file twice.
    std::lock_guard lock(mutex);
    if (opened.at(index) == nullptr)
        opened.at(index) = openModule(fileNameOf(module));
    return opened.at(index);
}

void preloadPlatformModules()
{
    for (const ModuleFile& file : moduleFiles) {
        try {
            platformModuleEntries(file.module);
        } catch (const std::exception&) {
            // The first use reports it, where a job can show the failure.
        }
    }
}

} // namespace sorvane
