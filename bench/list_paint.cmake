# The program's report list painting 10,000 alarm rows (a full repaint, and one row inserted
# at the top) against the framework's plain list with the same rows.
if(TARGET tamok_controls AND TARGET winui_testkit)
  add_executable(bench_list_paint ${CMAKE_CURRENT_LIST_DIR}/ListPaintBench.cpp)
  target_link_libraries(bench_list_paint PRIVATE tamok_controls winui_testkit
                                                 benchmark::benchmark)
endif()
