# The boxes, the skinned dialog base and the image buttons.
tamok_add_test(controls_boxes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoxesTest.cpp
               LIBS tamok_controls_testing LABELS ui)
tamok_add_test(controls_buttons_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ButtonsTest.cpp
               LIBS tamok_controls_testing LABELS ui)
