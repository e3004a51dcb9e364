# Live delivery of the recorder SDK from devsim, against plain loopback sockets.
if(TARGET corvane AND TARGET devsim)
  add_executable(bench_corvane_live ${CMAKE_CURRENT_LIST_DIR}/CorvaneLiveBench.cpp)
  target_link_libraries(bench_corvane_live PRIVATE corvane devsim benchmark::benchmark
                                                   Threads::Threads)
endif()
