# The whole program live: main dialog, video area, live view and decode, devsim in its own
# process; CPU per displayed frame against libavcodec alone, frames dropped, paints a second.
# A gtest program (it drives the program fixture); run it by hand, it is no test.
if(TARGET tamok_program_fixture AND TARGET devsim_program)
  pkg_check_modules(program_live_av REQUIRED IMPORTED_TARGET libavcodec libavutil)
  add_executable(bench_program_live ${CMAKE_CURRENT_LIST_DIR}/CameraLikeClip.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/ProgramLiveBench.cpp)
  target_link_libraries(bench_program_live PRIVATE tamok_program_fixture marlo_core
                        PkgConfig::program_live_av GTest::gtest GTest::gtest_main)
  add_dependencies(bench_program_live devsim_program)
endif()
