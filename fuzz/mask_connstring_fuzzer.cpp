// Fuzzes the masking of connection strings for the log. The input is
// masked as it is (nothing may crash or leak), and it also stands as the
// password of a connection string "PWD={...};<input>" with every "}"
// doubled: the masked text must then begin "PWD=****;", so that no part
// of a braced password, whatever it holds, reaches the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/connparams.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char* masked = orv::MaskConnectionString(input.c_str());
    free(masked);

    std::string braced;
    for (char c : input) {
        braced += c;
        if (c == '}') braced += '}';
    }
    const std::string text = "PWD={" + braced + "};" + input;
    masked = orv::MaskConnectionString(text.c_str());
    Check(masked != nullptr);
    Check(strncmp(masked, "PWD=****;", 9) == 0);
    free(masked);
    return 0;
}
