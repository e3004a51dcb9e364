# The display library drawing from worker threads into the video area window of the window
# framework, read back from the window's pixels.
if(TARGET ddraw_winui AND TARGET Quenta AND TARGET tessel AND TARGET winui_testkit)
  tamok_add_test(video_area_display_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_area/VideoAreaDisplayTest.cpp
                 LIBS ddraw_winui Quenta tessel winui_testkit display_test_support
                 LABELS "ui;sanitize-thread")
endif()
