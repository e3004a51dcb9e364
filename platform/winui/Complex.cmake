# Files and archives, menus, the complex controls, common dialogs and the shell.
target_sources(winui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Archive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTimeCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPAddressCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrlInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrlItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrlLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrlMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrlPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListCtrlStates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PopupMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrlInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrlItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrlLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrlMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrlPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeCtrlSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/CommonControls.cpp)
target_link_libraries(winui PUBLIC Qt6::Widgets)

# The file manager's "show item" goes over D-Bus when Qt has it (qt6-base-dev does; Qt6::Gui
# brings the target along); without it the shell opens the folder instead.
if(NOT TARGET Qt6::DBus)
  find_package(Qt6 QUIET COMPONENTS DBus)
endif()
if(TARGET Qt6::DBus)
  target_link_libraries(winui PRIVATE Qt6::DBus)
  target_compile_definitions(winui PRIVATE WINUI_HAVE_DBUS)
endif()
