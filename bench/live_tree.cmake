# The live device tree of 255 devices: its fill and one state-poll tick against inserting the
# same items into a bare tree control.
if(TARGET tamok_live AND TARGET winui_testkit)
  add_executable(bench_live_tree ${CMAKE_CURRENT_LIST_DIR}/LiveTreeBench.cpp)
  target_link_libraries(bench_live_tree PRIVATE tamok_live winui_testkit benchmark::benchmark)
endif()
