# The bitmap information header is one record for the window framework, the decode library
# and the display library, whichever header a file includes first.
if(TARGET winui AND TARGET ddraw AND TARGET Marlo AND TARGET Quenta)
  tamok_add_test(bitmap_info_header_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/headers/BitmapInfoHeaderTest.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/headers/WindowHeadersFirst.cpp
                 LIBS winui ddraw Marlo Quenta LABELS unit)
endif()
