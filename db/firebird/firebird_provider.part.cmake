# The Firebird provider over the Firebird client library, which it loads
# at its first connection (firebird_client.cpp); only its header ibase.h
# (Debian firebird-dev) is needed to build. The Linux build links the
# client too, so that its thread-local storage is the program's from the
# start; a Windows build finds fbclient.dll at run time or refuses the
# connection.
target_sources(velkra_db PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/firebird_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firebird_provider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firebird_fetch.cpp
)
if(WIN32)
  target_include_directories(velkra_db PRIVATE ${ORV_FIREBIRD_HEADER_DIR})
else()
  target_link_libraries(velkra_db PUBLIC fbclient)
endif()
