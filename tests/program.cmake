# The program in this process, and the tests that run it.
if(TARGET tamok_mainwnd AND TARGET winui_testkit AND TARGET devsim AND TARGET audio_fake)
  add_library(tamok_program_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/program/ProgramFixture.cpp)
  target_include_directories(tamok_program_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR}/program
                             ${CMAKE_CURRENT_LIST_DIR}/live)
  target_link_libraries(tamok_program_fixture PUBLIC tamok_mainwnd tamok_controls_testing winui_testkit devsim audio_fake
                        GTest::gtest)

  tamok_add_test(program_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramLiveTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e;sanitize-thread;sanitize-address"
                 TIMEOUT 600)
  target_include_directories(program_e2e_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/audio/tests)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_startup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramStartupTest.cpp
                 LIBS tamok_program_fixture LABELS "ui" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_main_window_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramMainWindowTest.cpp
                 LIBS tamok_program_fixture LABELS "ui" TIMEOUT 300)
  target_include_directories(program_main_window_test PRIVATE
                             ${CMAKE_SOURCE_DIR}/platform/audio/tests)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_video_area_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramVideoAreaTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 600)
  target_include_directories(program_video_area_test PRIVATE
                             ${CMAKE_SOURCE_DIR}/platform/audio/tests)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_local_admin_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramLocalAdminTest.cpp
                 LIBS tamok_program_fixture LABELS "ui" TIMEOUT 300)
  target_include_directories(program_local_admin_test PRIVATE
                             ${CMAKE_SOURCE_DIR}/platform/audio/tests)
  tamok_add_test(program_search_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramSearchTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 600)
  target_include_directories(program_search_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/audio/tests)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_remote_config_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramRemoteConfigTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_recorder_pages_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramRecorderPagesTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_live_toolbar_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramLiveToolbarTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 600)
  target_include_directories(program_live_toolbar_test PRIVATE
                             ${CMAKE_SOURCE_DIR}/platform/audio/tests)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_devices_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramDevicesTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 600)
  target_include_directories(program_devices_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/audio/tests)
  tamok_add_test(program_ptz_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramPtzTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 600)
  target_include_directories(program_ptz_test PRIVATE ${CMAKE_SOURCE_DIR}/platform/audio/tests)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_search_views_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramSearchViewsTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 600)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_tvwall_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramTvWallTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_mail_page_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramMailPageTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_encoding_page_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramEncodingPageTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_motion_page_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramMotionPageTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_cover_editor_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramCoverEditorTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_upgrade_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramUpgradeTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_account_page_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramAccountPageTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_camera_pages_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramCameraPagesTest.cpp
                 LIBS tamok_program_fixture devsim LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_camera_alarm_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramCameraAlarmTest.cpp
                 LIBS tamok_program_fixture devsim LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_camera_encode_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramCameraEncodeTest.cpp
                 LIBS tamok_program_fixture devsim LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_camera_user_auth_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramCameraUserAuthTest.cpp
                 LIBS tamok_program_fixture devsim LABELS "e2e" TIMEOUT 300)
endif()
if(TARGET tamok_program_fixture)
  tamok_add_test(program_camera_osd_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramCameraOsdTest.cpp
                 LIBS tamok_program_fixture devsim LABELS "e2e" TIMEOUT 300)
endif()
