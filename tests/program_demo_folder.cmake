# The program on a folder made by demo-folder; Help's manuals are the built ones, which the
# sanitized builds do not make, so the test is not labelled for them.
if(TARGET tamok_program_fixture AND TARGET demo_folder)
  tamok_add_test(program_demo_folder_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/DemoFolderProgramTest.cpp
                 LIBS tamok_program_fixture demo_folder LABELS e2e TIMEOUT 600)
  if(TARGET manuals)
    add_dependencies(program_demo_folder_test manuals)
  endif()
endif()
