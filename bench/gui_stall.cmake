# The GUI thread's longest stall per road to a stalled device, next to the healthy device, and
# the program's end with stalled decoders (the running program in this process, against devsim).
if(TARGET tamok_program_fixture)
  add_executable(bench_gui_stall ${CMAKE_CURRENT_LIST_DIR}/GuiStallBench.cpp)
  target_link_libraries(bench_gui_stall PRIVATE tamok_program_fixture GTest::gtest_main)
endif()
