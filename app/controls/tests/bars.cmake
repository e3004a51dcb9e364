# The page labels of the split layouts and the snapshot file names of the video area's bars.
tamok_add_test(controls_split_pages_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/SplitPagesTest.cpp
               LIBS tamok_controls LABELS "unit;sanitize-address")
