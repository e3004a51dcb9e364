# What the operator's machine pays: the client's CPU per second of 1, 16 and 64 live streams
# (devsim in its own process) against decoding the same streams with libavcodec alone.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Marlo AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw AND TARGET devsim_program)
  pkg_check_modules(operator_cost_av REQUIRED IMPORTED_TARGET libavcodec libavutil)
  add_executable(bench_operator_cost ${CMAKE_CURRENT_LIST_DIR}/OperatorCostBench.cpp)
  target_link_libraries(bench_operator_cost PRIVATE tamok_core tamok_mainwnd Qt6::Gui
                                                    PkgConfig::operator_cost_av
                                                    benchmark::benchmark Threads::Threads)
  add_dependencies(bench_operator_cost devsim_program)
endif()
