/*
 * Opens libcurl at run time and fills a table of pointers to its functions. Library() does this
 * once per process and then runs curl's global initialisation, while LoadFrom only opens the file
 * it is given and looks the functions up. A failure is not thrown but kept as text in the result's
 * Error, which must be found empty before a pointer in Api is called.
 */
#include "Qel.Curl.h"

#include <atomic>
#include <mutex>

#include <dlfcn.h>

namespace qel::curl {
namespace {
// libcurl's ABI name, unchanged through versions 7 and 8, so the system's own build serves.
constexpr const char *KLibraryName = "libcurl.so.4";

std::once_flag GLoadOnce;
std::atomic<bool> GLoadAttempted{false};
TLibrary GLibrary;

QString LoadError()
{
    const char *reason = dlerror();
    return QStringLiteral("libcurl could not be loaded: ") +
           (reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason"));
}

template <typename TFunction> bool Resolve(void *AHandle, const char *AName, TFunction &AFunction)
{
    AFunction = reinterpret_cast<TFunction>(dlsym(AHandle, AName));
    return AFunction != nullptr;
}

bool ResolveAll(void *AHandle, TApi &AApi)
{
// Each field takes the libcurl function of its own name.
#define QEL_RESOLVE(field) Resolve(AHandle, "curl_" #field, AApi.field)
    // The chain stops at the first missing function, so dlerror still tells of that one when
    // LoadFrom asks.
    return QEL_RESOLVE(global_init) && QEL_RESOLVE(easy_init) && QEL_RESOLVE(easy_cleanup) &&
           QEL_RESOLVE(easy_reset) && QEL_RESOLVE(easy_setopt) && QEL_RESOLVE(easy_strerror) &&
           QEL_RESOLVE(multi_init) && QEL_RESOLVE(multi_cleanup) && QEL_RESOLVE(multi_add_handle) &&
           QEL_RESOLVE(multi_remove_handle) && QEL_RESOLVE(multi_perform) &&
           QEL_RESOLVE(multi_poll) && QEL_RESOLVE(multi_wakeup) && QEL_RESOLVE(multi_info_read) &&
           QEL_RESOLVE(multi_strerror) && QEL_RESOLVE(slist_append) &&
           QEL_RESOLVE(slist_free_all) && QEL_RESOLVE(mime_init) && QEL_RESOLVE(mime_free) &&
           QEL_RESOLVE(mime_addpart) && QEL_RESOLVE(mime_name) && QEL_RESOLVE(mime_data) &&
           QEL_RESOLVE(mime_filedata) && QEL_RESOLVE(mime_filename) && QEL_RESOLVE(mime_type);
#undef QEL_RESOLVE
}
} // namespace

TLibrary LoadFrom(const char *AFileName)
{
    TLibrary library;
    void *handle = dlopen(AFileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        library.Error = LoadError();
        return library;
    }
    if (!ResolveAll(handle, library.Api)) {
        library.Error = LoadError();
        // The functions found before the missing one point into the library closed next, so they
        // are dropped.
        library.Api = TApi();
        dlclose(handle);
    }
    return library;
}

const TLibrary &Library()
{
    std::call_once(GLoadOnce, [] {
        // Set before the load, so LoadAttempted is also true while the load runs and after it
        // failed.
        GLoadAttempted.store(true);
        GLibrary = LoadFrom(KLibraryName);
        if (GLibrary.IsLoaded())
            GLibrary.Api.global_init(CURL_GLOBAL_DEFAULT);
    });
    return GLibrary;
}

bool LoadAttempted()
{
    return GLoadAttempted.load();
}
} // namespace qel::curl
