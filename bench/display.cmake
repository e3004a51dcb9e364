# The display library: cost of a picture drawn into a port against memcpy of its bytes,
# and the YUY2 stretch of the DirectDraw stand-in against libswscale.
if(TARGET Quenta)
  pkg_check_modules(display_bench_swscale REQUIRED IMPORTED_TARGET libswscale libavutil)
  add_executable(display_bench ${CMAKE_CURRENT_SOURCE_DIR}/DisplayBench.cpp)
  target_link_libraries(display_bench PRIVATE Quenta tessel PkgConfig::display_bench_swscale
                                              benchmark::benchmark)
endif()
