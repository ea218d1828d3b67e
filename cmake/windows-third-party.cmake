# The library's third-party code for a Windows build: libxml2 and SQLite,
# cross-built from Debian's source packages by scripts/windows-third-party.sh
# into a folder of this project (ORV_WINDOWS_THIRD_PARTY_DIR, kept between
# runs), then found there like any installed package. Both are static
# libraries; libxml2's users must say so (LIBXML_STATIC). ODBC is the
# system's: mingw-w64's sql.h and odbc32.
set(ORV_WINDOWS_THIRD_PARTY_DIR "${PROJECT_SOURCE_DIR}/.cache/windows-third-party"
  CACHE PATH "Where libxml2 and SQLite are fetched and cross-built for Windows")
execute_process(
  COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/windows-third-party.sh" "${ORV_WINDOWS_THIRD_PARTY_DIR}"
  RESULT_VARIABLE orv_third_party_result
  OUTPUT_VARIABLE orv_third_party_versions
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT orv_third_party_result EQUAL 0)
  message(FATAL_ERROR "scripts/windows-third-party.sh failed (${orv_third_party_result})")
endif()
message(STATUS "${orv_third_party_versions}")

list(APPEND CMAKE_FIND_ROOT_PATH "${ORV_WINDOWS_THIRD_PARTY_DIR}/prefix")
find_package(LibXml2 REQUIRED)
set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBXML_STATIC)
find_package(SQLite3 REQUIRED)

# The Firebird client's C header (Debian firebird-dev), which declares the
# client for Windows too; the provider loads fbclient.dll while running,
# so nothing else of Firebird is needed. Copied alone into the build tree
# so that no other host header reaches the cross compiler.
find_file(ORV_IBASE_H ibase.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ORV_IBASE_H)
  message(FATAL_ERROR "ibase.h not found: install Debian's firebird-dev (scripts/install-windows-deps.sh)")
endif()
set(ORV_FIREBIRD_HEADER_DIR "${CMAKE_BINARY_DIR}/firebird-header")
file(COPY "${ORV_IBASE_H}" DESTINATION "${ORV_FIREBIRD_HEADER_DIR}")
