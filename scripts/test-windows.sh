#!/usr/bin/env bash
# Installs what is missing, cross-builds the check program and velkra.exe
# for Windows and runs their end-to-end tests under Wine in a fresh 64-bit
# prefix of this run (tests/windows/wine_check_test.py; the velkra cases,
# tests/windows/wine_velkra_cases.py, compare with the Linux velkra of
# build/, built here when missing). Exits non-zero on any failure, also
# when Wine does not start; the closing line reads "wine: N passed, M failed".
#   scripts/test-windows.sh [case name pattern]
# ORV_SKIP_WINE=1 leaves the Wine tests out of a local run; CI (CI=true)
# never does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ "${ORV_SKIP_WINE:-0}" = "1" ] && [ "${CI:-}" != "true" ]; then
  echo "wine: skipped (ORV_SKIP_WINE=1)"
  exit 0
fi

bash scripts/install-windows-deps.sh

build="$root/build-windows"
echo "== Windows build (mingw-w64)"
bash scripts/build-windows.sh "$build"
stub="$build/tests/windows/product_stub.exe"
mkdir -p "$(dirname "$stub")"
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Wextra -Werror -static \
  -o "$stub" tests/windows/product_stub.c

linux_velkra="$root/build/cli/velkra"
if [ ! -x "$linux_velkra" ]; then
  echo "== Linux velkra (to compare with)"
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target velkra_cli
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-wine.XXXXXX")"
runner=""
cleanup() {
  # The test runner this script started, then the prefix's wineserver with
  # every process in the prefix.
  if [ -n "$runner" ]; then kill -TERM "$runner" 2>/dev/null || true; wait "$runner" 2>/dev/null || true; fi
  WINEPREFIX="$work/prefix" timeout 60 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== Wine tests"
start=$(date +%s)
timeout 1800 python3 -B tests/windows/wine_check_test.py \
  --program "$build/check/zrprereqhandler.exe" --stub "$stub" \
  --probe "$build/tests/windows/result_message_probe.exe" \
  --velkra "$build/cli/velkra.exe" --linux-velkra "$linux_velkra" --source "$root" \
  --dsn-probe "$build/tests/windows/create_dsn_probe.exe" \
  --work "$work" --filter "${1:-}" &
runner=$!
status=0
wait "$runner" || status=$?
runner=""
echo "Wine tests took $(( $(date +%s) - start )) s"
if [ "$status" -eq 124 ]; then
  echo "wine: the test run did not end within 1800 s"
  echo "wine: 0 passed, 1 failed"
fi
exit "$status"
