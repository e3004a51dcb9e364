# Decode library (libMarlo.so): pool throughput against own decoding threads on camera-like
# clips and against raw single-threaded libavcodec, YUY2
# packing and RGB conversion against memcpy, memory per decoding source.
if(TARGET Marlo AND TARGET marlo_core AND TARGET h264_test_stream AND TARGET devsim)
  add_executable(decode_bench ${CMAKE_CURRENT_LIST_DIR}/DecodeBench.cpp)
  target_link_libraries(decode_bench PRIVATE Marlo marlo_core h264_test_stream devsim
                                             benchmark::benchmark Threads::Threads)
endif()
