/*
 * Asks the library to create an ODBC data source through the system's
 * installer, so that the Wine tests can see what the installer found and
 * answered:
 *   create_dsn_probe.exe DIRECTORY DSN DRIVER
 * logs to DIRECTORY\probe.log at level 4, prints "created" or "refused"
 * and returns 0 or 1 (2 when the log cannot be opened). A DSN of "-" is
 * passed as an empty name.
 */
#include <cstdio>
#include <cstring>

#include "agent/log.h"
#include "db/odbc/odbc_provider.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    if (!orv::InitDefaultLog() || !orv::ConfigureLog("probe.log", argv[1], 0, 4) || !orv::OpenLogTruncate()) {
        return 2;
    }
    const char* dsn = strcmp(argv[2], "-") == 0 ? "" : argv[2];
    const bool created = orv::CreateDSN(dsn, "probe", "NULL", "user", "secret-word", "probe.db", argv[3]);
    orv::CloseLog();
    orv::FreeLogSettings();
    printf("%s\n", created ? "created" : "refused");
    return created ? 0 : 1;
}
