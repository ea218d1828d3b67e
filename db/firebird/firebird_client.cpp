/*
 * The Firebird client library, loaded at the provider's first connection:
 * fbclient.dll on Windows, libfbclient.so.2 on Linux. The rest of the
 * library needs nothing of Firebird; without the client the FIREBIRD
 * provider refuses its connections with an ERROR record, and the other
 * providers work as ever.
 */
#include <mutex>

#include "agent/log.h"
#include "db/firebird/firebird_internal.h"
#include "platform/shared_library.h"

namespace orv::firebird {

namespace {

constexpr const char* kWindowsClient = "fbclient.dll";
constexpr const char* kLinuxClient = "libfbclient.so.2";

FbClient gClient;
bool gLoaded = false;
std::once_flag gLoadOnce;

template <typename Entry>
bool Find(void* library, const char* name, Entry* entry) {
    *entry = reinterpret_cast<Entry>(FindSharedSymbol(library, name));
    if (*entry == nullptr) LogError("The Firebird client library has no entry %s\n", name);
    return *entry != nullptr;
}

void Load() {
    void* library = OpenSharedLibrary(kWindowsClient, kLinuxClient);
    if (library == nullptr) {
        LogError("Firebird client library not found (%s on Windows, %s on Linux): FIREBIRD connections refused\n",
                 kWindowsClient, kLinuxClient);
        return;
    }
    FbClient found{};
#define ORV_FIND(name) Find(library, #name, &found.name)
    const bool all = ORV_FIND(fb_interpret) & ORV_FIND(isc_attach_database) & ORV_FIND(isc_cancel_blob) &
                     ORV_FIND(isc_close_blob) & ORV_FIND(isc_commit_transaction) & ORV_FIND(isc_create_blob2) &
                     ORV_FIND(isc_decode_sql_date) & ORV_FIND(isc_decode_sql_time) &
                     ORV_FIND(isc_decode_timestamp) & ORV_FIND(isc_detach_database) &
                     ORV_FIND(isc_dsql_allocate_statement) & ORV_FIND(isc_dsql_describe) &
                     ORV_FIND(isc_dsql_describe_bind) & ORV_FIND(isc_dsql_execute) & ORV_FIND(isc_dsql_execute2) &
                     ORV_FIND(isc_dsql_execute_immediate) & ORV_FIND(isc_dsql_fetch) &
                     ORV_FIND(isc_dsql_free_statement) & ORV_FIND(isc_dsql_prepare) & ORV_FIND(isc_dsql_sql_info) &
                     ORV_FIND(isc_get_segment) & ORV_FIND(isc_open_blob2) & ORV_FIND(isc_put_segment) &
                     ORV_FIND(isc_rollback_transaction) & ORV_FIND(isc_sqlcode) & ORV_FIND(isc_start_transaction) &
                     ORV_FIND(isc_vax_integer);
#undef ORV_FIND
    if (!all) {
        LogError("Firebird client library incomplete: FIREBIRD connections refused\n");
        return;
    }
    gClient = found;
    gLoaded = true;
}

}  // namespace

bool LoadClient() {
    std::call_once(gLoadOnce, Load);
    return gLoaded;
}

const FbClient& Client() { return gClient; }

}  // namespace orv::firebird
