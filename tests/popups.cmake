# The volume and split pop-ups of the playback windows, against the message bus alone.
if(TARGET tamok_playback AND TARGET winui_testkit)
  tamok_add_test(playback_popups_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/popups/PopupsTest.cpp
                 LIBS tamok_playback winui_testkit LABELS ui)
endif()
