#!/usr/bin/env bash
# Cross-builds the check program, the library and the velkra command for
# 64-bit Windows with mingw-w64:
#   scripts/build-windows.sh [BUILD_DIR] [extra cmake arguments...]
# gives BUILD_DIR/check/zrprereqhandler.exe and BUILD_DIR/cli/velkra.exe
# (BUILD_DIR defaults to build-windows), statically linked, needing no DLL
# beyond the system's. libxml2 and SQLite are cross-built first from
# Debian's source packages (scripts/windows-third-party.sh, cached in
# .cache/windows-third-party); the lines "windows third party: ..." say
# which versions (ORV_WINDOWS_THIRD_PARTY_DIR names another cache folder).
# Only these targets and the Wine test helpers are built.
# Installs the cross compilers first when they are missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
shift || true
bash "$root/scripts/install-windows-deps.sh" >/dev/null
third_party="${ORV_WINDOWS_THIRD_PARTY_DIR:-$root/.cache/windows-third-party}"
bash "$root/scripts/windows-third-party.sh" "$third_party"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DORV_WINDOWS_THIRD_PARTY_DIR="$third_party" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" --target zrprereqhandler result_message_probe velkra_cli create_dsn_probe
echo "built $build/check/zrprereqhandler.exe and $build/cli/velkra.exe"
