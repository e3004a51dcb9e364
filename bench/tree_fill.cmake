# The device trees of the Live, Time Search and Device Manage pages at 1, 64 and 256
# recorders of 16 channels: fills and state-poll ticks against a bare tree control.
if(TARGET tamok_live AND TARGET tamok_playback AND TARGET tamok_devices AND TARGET winui_testkit)
  add_executable(bench_tree_fill ${CMAKE_CURRENT_LIST_DIR}/TreeFillBench.cpp)
  target_link_libraries(bench_tree_fill PRIVATE tamok_live tamok_playback tamok_devices
                        winui_testkit benchmark::benchmark)
endif()
