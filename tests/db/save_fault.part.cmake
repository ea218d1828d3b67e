# Faults in the middle of a save, through a helper program that saves a row
# document of 20,000 rows: ended with SIGKILL, or its server restarted. The
# restart cases break every connection to the server, so the program runs
# alone.
add_executable(db_save_helper save_helper.cpp)
target_link_libraries(db_save_helper PRIVATE orv::velkra orv_db_test_support)
add_executable(db_save_fault_test save_fault_test.cpp)
target_link_libraries(db_save_fault_test PRIVATE orv::velkra orv_db_test_support GTest::gtest_main)
target_compile_definitions(db_save_fault_test PRIVATE ORV_SAVE_HELPER="$<TARGET_FILE:db_save_helper>")
add_dependencies(db_save_fault_test db_save_helper)
orv_discover_db_tests(db_save_fault_test RESTARTS_SERVERS)
