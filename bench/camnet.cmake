# Camera library: a parameter read's round trip against a plain loopback echo of the same
# bytes, and the memory of logged-in sessions against the process before them.
if(TARGET halvo_core AND TARGET devsim)
  add_executable(bench_camnet ${CMAKE_CURRENT_LIST_DIR}/CamnetBench.cpp)
  target_link_libraries(bench_camnet PRIVATE halvo_core devsim benchmark::benchmark
                                             Threads::Threads)
endif()
