# Lists, headers and check trees; the skinned scroll bars; tab sheets, tab controls and sliders.
tamok_add_test(controls_slider_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MySliderCtrlTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MyLsitCtrlTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_check_tree_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MutiTreeCtrlTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_scroll_bars_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScrollBarsTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
