/*
 * Shared libraries of the system loaded while running: a client library
 * that the program does without when it is not installed.
 *
 * OpenSharedLibrary takes the library's file name on each system, since
 * the two differ beyond a prefix and a suffix ("fbclient.dll",
 * "libfbclient.so.2"), and searches where the system searches (Windows:
 * the program's folder, the system folders, PATH; Linux: the dynamic
 * loader's path). A library once opened stays loaded. FindSharedSymbol
 * gives an exported function's address, or null.
 */
#ifndef ORV_PLATFORM_SHARED_LIBRARY_H
#define ORV_PLATFORM_SHARED_LIBRARY_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orv {

/* The library, or null when it cannot be loaded. */
inline void* OpenSharedLibrary(const char* windowsFile, const char* linuxFile) {
#if defined(_WIN32)
    (void)linuxFile;
    return reinterpret_cast<void*>(LoadLibraryA(windowsFile));
#else
    (void)windowsFile;
    return dlopen(linuxFile, RTLD_NOW | RTLD_LOCAL);
#endif
}

/* The address of the library's export name, or null. */
inline void* FindSharedSymbol(void* library, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

}  // namespace orv

#endif
