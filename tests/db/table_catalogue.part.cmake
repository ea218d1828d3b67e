# The catalogue lookup of a table on the test databases, Firebird's too.
add_executable(db_table_catalogue_test table_catalogue_test.cpp)
target_link_libraries(db_table_catalogue_test PRIVATE orv::velkra orv_db_test_support GTest::gtest_main)
orv_discover_db_tests(db_table_catalogue_test)
