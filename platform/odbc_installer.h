/*
 * The ODBC installer: the system's SQLConfigDataSource, with what else the
 * installer of the system offers for writing a data source.
 *
 * Windows: odbccp32.dll, loaded at the first call and then held. The copy
 * in the system folder is examined first: one smaller than 20000 bytes
 * without version information is not chosen (it is left where it is; no
 * system file is ever moved). The library is loaded by name and, unless
 * passed over so, by its system-folder path; when the two are different
 * modules, the one with the higher file version stays loaded (the one
 * loaded by name on equal versions) and the other is freed. When none
 * loads, or it has no SQLConfigDataSource, failure holds the text that a
 * message box titled kOdbcInstallerErrorTitle has shown, and
 * configDataSource is null. The writers of odbc.ini are not used there
 * (null): the driver's setup routine writes the data source;
 * installerError is the library's SQLInstallerError when it has one.
 *
 * Linux: unixODBC's odbcinst, linked; its odbc.ini writers are given too,
 * for drivers that ship no setup routine.
 *
 * Thread-safe: the first call loads, later calls give its result.
 */
#ifndef ORV_PLATFORM_ODBC_INSTALLER_H
#define ORV_PLATFORM_ODBC_INSTALLER_H

#include <string>

#include "platform/odbc.h"

namespace orv {

constexpr const char* kOdbcInstallerErrorTitle = "ODBC Installer Error";

struct OdbcInstaller {
    BOOL(INSTAPI* configDataSource)(HWND, WORD, LPCSTR, LPCSTR);
    BOOL(INSTAPI* writeDSNToIni)(LPCSTR, LPCSTR);
    BOOL(INSTAPI* writePrivateProfileString)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    int(INSTAPI* getPrivateProfileString)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR);
    SQLRETURN(INSTAPI* installerError)(WORD, DWORD*, LPSTR, WORD, WORD*);
    std::string failure;
};

#if defined(_WIN32)

const OdbcInstaller& LoadOdbcInstaller();

#else

inline const OdbcInstaller& LoadOdbcInstaller() {
    static const OdbcInstaller installer{&SQLConfigDataSource, &SQLWriteDSNToIni, &SQLWritePrivateProfileString,
                                         &SQLGetPrivateProfileString, &SQLInstallerError, std::string()};
    return installer;
}

#endif

}  // namespace orv

#endif
