# The program in this process, and the tests that run it.
if(TARGET tamok_mainwnd AND TARGET winui_testkit AND TARGET devsim AND TARGET audio_fake)
  add_library(tamok_program_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/program/ProgramFixture.cpp)
  target_include_directories(tamok_program_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR}/program)
  target_link_libraries(tamok_program_fixture PUBLIC tamok_mainwnd tamok_controls_testing winui_testkit devsim audio_fake
                        live_channel_tint GTest::gtest)

  tamok_add_test(program_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramLiveTest.cpp
                 LIBS tamok_program_fixture LABELS "e2e;sanitize-thread;sanitize-address"
                 TIMEOUT 600)
endif()
if(TARGET tamok_program_fixture)
  # name, source in program/, label, timeout in seconds
  set(tamok_program_tests
      "program_startup_test|ProgramStartupTest.cpp|ui|300"
      "program_main_window_test|ProgramMainWindowTest.cpp|ui|300"
      "program_video_area_test|ProgramVideoAreaTest.cpp|e2e|600"
      "program_local_admin_test|ProgramLocalAdminTest.cpp|ui|300"
      "program_search_test|ProgramSearchTest.cpp|e2e|600"
      "program_remote_config_test|ProgramRemoteConfigTest.cpp|e2e|300"
      "program_remote_config_return_test|ProgramRemoteConfigReturnTest.cpp|e2e|300"
      "program_recorder_pages_test|ProgramRecorderPagesTest.cpp|e2e|300"
      "program_live_toolbar_test|ProgramLiveToolbarTest.cpp|e2e|600"
      "program_devices_test|ProgramDevicesTest.cpp|e2e|600"
      "program_ptz_test|ProgramPtzTest.cpp|e2e|600"
      "program_search_views_test|ProgramSearchViewsTest.cpp|e2e|600"
      "program_tvwall_test|ProgramTvWallTest.cpp|e2e|300"
      "program_mail_page_test|ProgramMailPageTest.cpp|e2e|300"
      "program_encoding_page_test|ProgramEncodingPageTest.cpp|e2e|300"
      "program_motion_page_test|ProgramMotionPageTest.cpp|e2e|300"
      "program_cover_editor_test|ProgramCoverEditorTest.cpp|e2e|300"
      "program_upgrade_test|ProgramUpgradeTest.cpp|e2e|300"
      "program_account_page_test|ProgramAccountPageTest.cpp|e2e|300"
      "program_camera_pages_test|ProgramCameraPagesTest.cpp|e2e|300"
      "program_camera_alarm_test|ProgramCameraAlarmTest.cpp|e2e|300"
      "program_camera_encode_test|ProgramCameraEncodeTest.cpp|e2e|300"
      "program_camera_user_auth_test|ProgramCameraUserAuthTest.cpp|e2e|300"
      "program_camera_osd_test|ProgramCameraOsdTest.cpp|e2e|300")
  foreach(entry IN LISTS tamok_program_tests)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 source)
    list(GET fields 2 label)
    list(GET fields 3 timeout)
    tamok_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/${source}
                   LIBS tamok_program_fixture LABELS "${label}" TIMEOUT ${timeout})
  endforeach()
  # The users page is checked against the user manuals' rights table.
  target_compile_definitions(program_local_admin_test
                             PRIVATE TAMOK_MANUALS_DIR="${CMAKE_SOURCE_DIR}/resources/manuals")
  tamok_add_test(program_stalled_device_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramStalledDeviceTest.cpp
                 LIBS tamok_program_fixture thread_reaper LABELS "e2e;sanitize-thread" TIMEOUT 600)
endif()
