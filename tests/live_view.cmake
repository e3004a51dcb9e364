# The expected colour of a simulated channel's picture; the program tests check theirs too.
add_library(live_channel_tint INTERFACE)
target_sources(live_channel_tint INTERFACE ${CMAKE_CURRENT_LIST_DIR}/live/ChannelTint.h)
target_include_directories(live_channel_tint INTERFACE ${CMAKE_CURRENT_LIST_DIR}/live)
target_link_libraries(live_channel_tint INTERFACE Qt6::Gui)

# Live view from the simulated recorder to the video area's frame buffer.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Marlo AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw AND TARGET devsim AND TARGET audio_fake)
  tamok_add_test(live_view_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/live/LiveViewTest.cpp
                 LIBS tamok_core tamok_mainwnd core_test_recorder live_channel_tint audio_fake
                      Qt6::Gui
                 LABELS "e2e;sanitize-thread" TIMEOUT 600)
endif()

# The selected window written by the worker's thread and the UI thread at once.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw AND TARGET Marlo)
  tamok_add_test(live_selected_window_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/live/LiveSelectedWindowTest.cpp
                 LIBS tamok_core tamok_mainwnd Qt6::Gui LABELS "unit;sanitize-thread")
endif()

# The live side panel and its trees in a host standing in for the main window.
if(TARGET tamok_live AND TARGET tamok_mainwnd AND TARGET winui_testkit AND TARGET devsim
   AND TARGET audio_fake)
  tamok_add_test(live_tree_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/live/LiveTreeTest.cpp
                 LIBS tamok_live tamok_mainwnd tamok_controls_testing winui_testkit
                      core_test_recorder live_channel_tint audio_fake thread_reaper
                 LABELS "e2e;sanitize-thread;sanitize-address" TIMEOUT 600)
endif()

# The area editors' channel preview on the live worker.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Marlo AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw AND TARGET devsim AND TARGET audio_fake)
  tamok_add_test(live_preview_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/live/LivePreviewTest.cpp
                 LIBS tamok_core tamok_mainwnd core_test_recorder live_channel_tint audio_fake
                      Qt6::Gui
                 LABELS "e2e;sanitize-thread" TIMEOUT 600)
endif()
