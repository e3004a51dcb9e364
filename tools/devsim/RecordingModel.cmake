# The simulated recorder's recordings (searches, file operations, frame times): plain code
# without sockets, linked by the recorder model.
add_library(devsim_recording STATIC ${CMAKE_CURRENT_LIST_DIR}/RecordingModel.cpp)
target_include_directories(devsim_recording PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)

tamok_add_test(devsim_recording_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/RecordingModelTest.cpp
               LIBS devsim_recording
               LABELS unit)
