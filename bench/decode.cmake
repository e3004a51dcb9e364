# Decode library (libMarlo.so): pool throughput against raw single-threaded libavcodec, YUY2
# packing and RGB conversion against memcpy, memory per decoding source.
if(TARGET Marlo AND TARGET marlo_core AND TARGET h264_test_stream)
  add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/DecodeBench.cpp)
  target_link_libraries(decode_bench PRIVATE Marlo marlo_core h264_test_stream
                                             benchmark::benchmark Threads::Threads)
endif()
