# Live view from the simulated recorder into the video area window of the window framework.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Marlo AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw_winui AND TARGET winui_testkit AND TARGET devsim AND TARGET audio_fake)
  tamok_add_test(live_window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/live/LiveWindowTest.cpp
                 LIBS tamok_core tamok_mainwnd ddraw_winui winui_testkit core_test_recorder
                      live_channel_tint audio_fake
                 LABELS e2e TIMEOUT 600)
endif()
