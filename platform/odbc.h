/*
 * The ODBC call and installer interfaces of the system's driver manager.
 *
 * On Windows the headers are mingw-w64's (sql.h, sqlext.h, odbcinst.h over
 * windows.h; the calls are odbc32's, the installer odbccp32's); on Linux
 * unixODBC's, whose headers stand alone. Code of the library includes this
 * header instead of the ODBC headers themselves.
 */
#ifndef ORV_PLATFORM_ODBC_H
#define ORV_PLATFORM_ODBC_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#endif
