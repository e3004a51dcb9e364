# The window census: the real program on Xvfb under openbox, driven through XTest. It needs
# the program, devsim and demo-folder built beside it; sanitizer and fuzz trees skip it.
if(TARGET Tamok AND TARGET devsim_program AND TARGET demo-folder AND NOT TAMOK_FUZZ
   AND NOT TAMOK_SANITIZE)
  find_package(X11 QUIET)
  if(X11_FOUND AND TARGET X11::Xtst)
    add_executable(ui_census ${CMAKE_CURRENT_LIST_DIR}/census/UiCensus.cpp)
    target_link_libraries(ui_census PRIVATE Qt6::Gui X11::X11 X11::Xtst Threads::Threads)
    add_dependencies(ui_census Tamok devsim_program demo-folder)
    add_test(NAME ui_census COMMAND ui_census --bin $<TARGET_FILE_DIR:Tamok> --out
                                    ${CMAKE_BINARY_DIR}/census)
    set_tests_properties(ui_census PROPERTIES LABELS e2e TIMEOUT 900)
  else()
    message(WARNING "libXtst is missing (scripts/setup-deps installs it): no window census")
  endif()
endif()
