/*
 * The Windows ODBC installer (odbccp32.dll): the choice between the copy
 * found by name and the system folder's copy, and the messages shown when
 * there is none usable. See platform/odbc_installer.h.
 */
#include "platform/odbc_installer.h"

#include <mutex>
#include <string>
#include <vector>

namespace orv {

namespace {

constexpr const char* kInstallerFile = "odbccp32.dll";
constexpr DWORD kSmallInstaller = 20000;

/* The system folder's path of the installer, "" when unknown. */
std::string SystemInstallerPath() {
    char folder[MAX_PATH + 1] = {0};
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length > MAX_PATH) return std::string();
    return std::string(folder, length) + "\\" + kInstallerFile;
}

/* A file smaller than kSmallInstaller whose version information cannot be
 * read: never chosen. */
bool IsSmallWithoutVersion(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.nFileSizeHigh != 0 || data.nFileSizeLow >= kSmallInstaller) return false;
    DWORD ignored = 0;
    return GetFileVersionInfoSizeA(path.c_str(), &ignored) == 0;
}

std::string ModulePath(HMODULE module) {
    std::vector<char> path(MAX_PATH + 1);
    for (;;) {
        DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) return std::string(path.data(), length);
        if (path.size() > 32768) return std::string();
        path.resize(path.size() * 2);
    }
}

/* The file version of a module as one 64-bit number (0 when unreadable). */
unsigned long long FileVersion(HMODULE module) {
    const std::string path = ModulePath(module);
    DWORD ignored = 0;
    DWORD size = path.empty() ? 0 : GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return 0;
    std::vector<char> info(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data())) return 0;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength) || fixed == nullptr ||
        fixedLength < sizeof(VS_FIXEDFILEINFO)) {
        return 0;
    }
    return (static_cast<unsigned long long>(fixed->dwFileVersionMS) << 32) | fixed->dwFileVersionLS;
}

/* Loads the installer by name and by its system-folder path, keeping one. */
HMODULE LoadInstallerModule() {
    const std::string systemPath = SystemInstallerPath();
    const bool systemUsable = !systemPath.empty() && !IsSmallWithoutVersion(systemPath);
    HMODULE byName = LoadLibraryA(kInstallerFile);
    HMODULE byPath = systemUsable ? LoadLibraryA(systemPath.c_str()) : nullptr;
    if (byName == nullptr) return byPath;
    if (byPath == nullptr) return byName;
    if (byName == byPath) {
        FreeLibrary(byPath);  // the same module, loaded twice
        return byName;
    }
    if (FileVersion(byPath) > FileVersion(byName)) {
        FreeLibrary(byName);
        return byPath;
    }
    FreeLibrary(byPath);
    return byName;
}

void Fail(OdbcInstaller* installer, const std::string& text) {
    installer->failure = text;
    MessageBoxA(nullptr, text.c_str(), kOdbcInstallerErrorTitle, MB_OK | MB_ICONERROR);
}

OdbcInstaller Load() {
    OdbcInstaller installer{};
    HMODULE module = LoadInstallerModule();
    if (module == nullptr) {
        Fail(&installer, "The ODBC installer DLL (ODBCCP32.DLL) is not installed on this system.");
        return installer;
    }
    installer.configDataSource = reinterpret_cast<decltype(installer.configDataSource)>(
        reinterpret_cast<void*>(GetProcAddress(module, "SQLConfigDataSource")));
    // Its error records, when it offers them, are logged after a failure.
    installer.installerError = reinterpret_cast<decltype(installer.installerError)>(
        reinterpret_cast<void*>(GetProcAddress(module, "SQLInstallerError")));
    if (installer.configDataSource == nullptr) {
        Fail(&installer, "The program " + ModulePath(nullptr) +
                             ", or one of its DLLs attempted to call the function SQLConfigDataSource which is not "
                             "supported in the loaded ODBC installer DLL (" +
                             ModulePath(module) + "). Press OK to proceed.");
    }
    return installer;
}

}  // namespace

const OdbcInstaller& LoadOdbcInstaller() {
    static const OdbcInstaller installer = Load();
    return installer;
}

}  // namespace orv
