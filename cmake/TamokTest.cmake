# tamok_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS unit|ui|e2e] [TIMEOUT s])
# One GoogleTest executable registered with CTest under the given labels.
include(GoogleTest)

# Every test links the waits of tests/support (hang guards that scale under the sanitizers).
add_library(tamok_test_support INTERFACE)
target_sources(tamok_test_support INTERFACE ${CMAKE_SOURCE_DIR}/tests/support/TestWait.h)
target_include_directories(tamok_test_support INTERFACE ${CMAKE_SOURCE_DIR}/tests/support)

function(tamok_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(TAMOK_FUZZ)
    # A fuzz build runs no tests: the target exists (others add to it) but is not built.
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                                          Threads::Threads)
    return()
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # A sanitizer tree builds and runs only the tests labelled for it (the target stays, out of
  # the default build, for what refers to it).
  if(TAMOK_SANITIZE AND NOT "sanitize-${TAMOK_SANITIZE}" IN_LIST T_LABELS)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                                          Threads::Threads tamok_test_support)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  if(TAMOK_SANITIZE STREQUAL "address")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/LeakSuppressions.cpp)
  elseif(TAMOK_SANITIZE STREQUAL "thread")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/ThreadSuppressions.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                                        Threads::Threads tamok_test_support)
  gtest_discover_tests(${name}
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TEST_LIST ${name}_TESTS
    DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests flattens a list-valued property ("unit;sanitize-thread" would lose
  # every label but the first), so the labels are set on the discovered tests afterwards.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file} "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} "
                            "PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
