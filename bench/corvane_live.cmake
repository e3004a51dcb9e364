# Live delivery of the recorder SDK from devsim in its own process, against a minimal reader
# of the same streams.
if(TARGET corvane AND TARGET devsim_program)
  add_executable(bench_corvane_live ${CMAKE_CURRENT_LIST_DIR}/CorvaneLiveBench.cpp)
  target_link_libraries(bench_corvane_live PRIVATE corvane benchmark::benchmark Threads::Threads)
  add_dependencies(bench_corvane_live devsim_program)
endif()
