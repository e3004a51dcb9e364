# Files and archives, menus, the complex controls, common dialogs and the shell.
target_sources(winui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/CommonControls.cpp)
target_link_libraries(winui PUBLIC Qt6::Widgets)
