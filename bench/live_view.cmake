# Live view from devsim to the video area's frame buffer: latency against one frame period
# plus one picture's decode time, and CPU time of 16 streams against decoding them alone.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Marlo AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw AND TARGET devsim AND TARGET h264 AND TARGET devsim_program)
  add_executable(bench_live_view ${CMAKE_CURRENT_LIST_DIR}/LiveViewBench.cpp)
  target_link_libraries(bench_live_view PRIVATE tamok_core tamok_mainwnd devsim h264 Qt6::Gui
                                                benchmark::benchmark Threads::Threads)
  # BM_LiveCpu runs devsim in a process of its own.
  add_dependencies(bench_live_view devsim_program)
endif()
