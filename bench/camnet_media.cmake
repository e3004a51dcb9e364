# Camera library media: live frame assembly (TCP and UDP, main and sub stream) against a raw
# read of the same packet bytes, and the memory of open streams against their buffers.
if(TARGET halvo_core AND TARGET devsim)
  add_executable(bench_camnet_media ${CMAKE_CURRENT_LIST_DIR}/CamnetMediaBench.cpp)
  target_link_libraries(bench_camnet_media PRIVATE halvo_core devsim benchmark::benchmark
                                                   Threads::Threads)
endif()
