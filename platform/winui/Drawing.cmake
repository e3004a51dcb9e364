# Drawing (device contexts, GDI objects, pixel operations, pictures, text layout) and the
# simple controls.
target_sources(winui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GdiObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingFills.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingShapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingWin32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GdiPlus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/ControlSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScrollBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinScrollBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinScrollWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SliderCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpinButtonCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextProgressCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolTipCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageList.cpp)
target_link_libraries(winui PUBLIC Qt6::Gui Qt6::Widgets)
