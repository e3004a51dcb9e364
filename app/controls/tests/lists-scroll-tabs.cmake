# Lists, headers and check trees; the skinned scroll bars; tab sheets, tab controls and sliders.
tamok_add_test(controls_slider_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MySliderCtrlTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MyLsitCtrlTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_check_tree_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MutiTreeCtrlTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_scroll_bars_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScrollBarsTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_tabs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/TabsTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
foreach(dialog 9601-first-page 9602-second-page)
  string(REGEX MATCH "^[0-9]+" dialog_id ${dialog})
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/dialogs/${dialog}.dlg
                              PROPERTIES QT_RESOURCE_ALIAS "DIALOG/${dialog_id}")
  list(APPEND controls_tab_pages ${CMAKE_CURRENT_LIST_DIR}/dialogs/${dialog}.dlg)
endforeach()
qt_add_resources(controls_tabs_test "controls_tab_pages" PREFIX "/" FILES ${controls_tab_pages}
                 OPTIONS -no-compress)
