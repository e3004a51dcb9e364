# ./run: its syntax, its --dry-run plan and the options it refuses.
add_test(NAME run_script COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run/check-run.sh
                                 ${CMAKE_SOURCE_DIR}/run)
set_tests_properties(run_script PROPERTIES LABELS unit TIMEOUT 60)
