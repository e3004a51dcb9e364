# Message bus workers: the round trip of a waited request to an idle worker, against a plain
# condition-variable hand-off between two threads and against a 40 ms polling wait.
if(TARGET tamok_core)
  add_executable(bench_bus_round_trip ${CMAKE_CURRENT_LIST_DIR}/BusRoundTripBench.cpp)
  target_link_libraries(bench_bus_round_trip PRIVATE tamok_core benchmark::benchmark
                                                     Threads::Threads)
endif()
