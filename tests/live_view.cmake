# Live view from the simulated recorder to the video area's frame buffer.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Marlo AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw AND TARGET devsim AND TARGET audio_fake)
  tamok_add_test(live_view_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/live/LiveViewTest.cpp
                 LIBS tamok_core tamok_mainwnd devsim audio_fake Qt6::Gui
                 LABELS "e2e;sanitize-thread" TIMEOUT 600)
  target_include_directories(live_view_test PRIVATE ${CMAKE_SOURCE_DIR}/app/core/tests
                                                    ${CMAKE_CURRENT_LIST_DIR}/live)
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
                 LIBS tamok_live tamok_mainwnd tamok_controls_testing winui_testkit devsim
                      audio_fake
                 LABELS "e2e;sanitize-thread;sanitize-address" TIMEOUT 600)
  target_include_directories(live_tree_test PRIVATE ${CMAKE_SOURCE_DIR}/app/core/tests
                                                    ${CMAKE_SOURCE_DIR}/platform/audio/tests
                                                    ${CMAKE_CURRENT_LIST_DIR}/live)
endif()

# The area editors' channel preview on the live worker.
if(TARGET tamok_core AND TARGET tamok_mainwnd AND TARGET Marlo AND TARGET Quenta AND TARGET tessel
   AND TARGET ddraw AND TARGET devsim AND TARGET audio_fake)
  tamok_add_test(live_preview_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/live/LivePreviewTest.cpp
                 LIBS tamok_core tamok_mainwnd devsim audio_fake Qt6::Gui
                 LABELS "e2e;sanitize-thread" TIMEOUT 600)
  target_include_directories(live_preview_test PRIVATE ${CMAKE_SOURCE_DIR}/app/core/tests
                                                       ${CMAKE_CURRENT_LIST_DIR}/live)
endif()
