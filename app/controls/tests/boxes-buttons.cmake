# The boxes, the skinned dialog base and the image buttons.
tamok_add_test(controls_boxes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoxesTest.cpp
               LIBS tamok_controls_testing LABELS ui)
tamok_add_test(controls_buttons_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ButtonsTest.cpp
               LIBS tamok_controls_testing LABELS ui)
tamok_add_test(controls_image_button_templates_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageButtonTemplatesTest.cpp
               LIBS tamok_controls_testing LABELS ui)
tamok_add_test(controls_my_dialog_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MyDialogTest.cpp
               LIBS tamok_controls_testing LABELS ui)
tamok_add_test(controls_artwork_labels_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ArtworkLabelsTest.cpp
               LIBS tamok_controls_testing LABELS ui)
tamok_add_test(controls_conversions_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConversionsTest.cpp
               LIBS tamok_controls LABELS "unit;sanitize-address")
