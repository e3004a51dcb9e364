# The installer medium's package: Tamoksetup.deb, made by CPack (`cpack` in the build tree, or
# scripts/make-medium), with the program, its libraries beside it in /opt/tamok, a desktop
# entry and the Debian packages it runs on. Nothing of this is built by the default target.
if(NOT TARGET Tamok OR NOT TARGET Marlo OR NOT TARGET Quenta)
  message(STATUS "Installer medium: no package (the program or one of its libraries is not built)")
  return()
endif()

set(tamok_medium_libraries Marlo Quenta)
# The camera library ships with the program once it is built.
if(TARGET Halvo)
  list(APPEND tamok_medium_libraries Halvo)
endif()

# Every shared library of this build that the program links, directly or through others (the
# DirectDraw stand-in under the display library ...), goes beside it.
function(tamok_shared_libraries_of target result)
  set(seen ${${result}})
  set(links)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(values ${target} ${property})
    if(values)
      list(APPEND links ${values})
    endif()
  endforeach()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(NOT TARGET ${link} OR link IN_LIST seen)
      continue()
    endif()
    get_target_property(aliased ${link} ALIASED_TARGET)
    if(aliased)
      continue()
    endif()
    get_target_property(imported ${link} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND seen ${link})
    tamok_shared_libraries_of(${link} seen)
  endforeach()
  set(${result} ${seen} PARENT_SCOPE)
endfunction()
set(tamok_medium_linked)
foreach(root Tamok ${tamok_medium_libraries})
  tamok_shared_libraries_of(${root} tamok_medium_linked)
endforeach()
list(APPEND tamok_medium_linked ${tamok_medium_libraries})
foreach(library IN LISTS tamok_medium_linked)
  get_target_property(type ${library} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    list(APPEND tamok_medium_shared ${library})
  endif()
endforeach()
list(REMOVE_DUPLICATES tamok_medium_shared)

# Installed, the program and its libraries find each other in their one folder.
set_target_properties(Tamok ${tamok_medium_shared} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS Tamok RUNTIME DESTINATION .)
install(TARGETS ${tamok_medium_shared} LIBRARY DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tamok.png DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tamok.desktop DESTINATION /usr/share/applications)
# Help > User Manual looks beside the program (ProgramFolder.cpp, FindUserManual).
if(TARGET manuals)
  install(FILES ${CMAKE_BINARY_DIR}/bin/Tamok_USER_MANUAL_EN.pdf
                ${CMAKE_BINARY_DIR}/bin/Tamok_USER_MANUAL_CN.pdf DESTINATION .)
endif()
# The package's copyright and its changelog, where Debian keeps them.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "Installer medium: gzip of the changelog failed (${gzip_result})")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION /usr/share/doc/tamok)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tamok")
set(CPACK_PACKAGE_CONTACT "Tamok developers <tamok@tamok.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video surveillance client")
set(CPACK_PACKAGE_DESCRIPTION "Watches recorders and IP cameras live, searches and plays back\nrecordings, configures devices and drives TV walls.")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/tamok)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/medium)
set(CPACK_DEBIAN_FILE_NAME Tamoksetup.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# Installed without debug information: a smaller package, built faster.
set(CPACK_STRIP_FILES TRUE)
# What the program and its libraries link comes from dpkg-shlibdeps; the project's own
# libraries are found in the build's folder of them (installed they sit beside the program).
# What it shows text and opens files with is no link, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-arphic-uming, fonts-noto-cjk, fonts-liberation, xdg-utils")
# An absolute destination (the desktop entry) is fine for a Debian package.
set(CPACK_WARN_ON_ABSOLUTE_INSTALL_DESTINATION OFF)
include(CPack)

# The medium's test: the package is built and lists the program, its libraries and the entry.
find_program(TAMOK_DPKG_DEB dpkg-deb)
if(TAMOK_DPKG_DEB)
  set(tamok_medium_expected ./opt/tamok/Tamok ./usr/share/applications/tamok.desktop
                            ./usr/share/doc/tamok/copyright ./usr/share/doc/tamok/changelog.gz)
  if(TARGET manuals)
    list(APPEND tamok_medium_expected ./opt/tamok/Tamok_USER_MANUAL_EN.pdf
                ./opt/tamok/Tamok_USER_MANUAL_CN.pdf)
  endif()
  foreach(library IN LISTS tamok_medium_libraries)
    list(APPEND tamok_medium_expected ./opt/tamok/lib${library}.so)
  endforeach()
  add_test(NAME medium_package
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-medium ${CMAKE_BINARY_DIR}
                   ${tamok_medium_expected})
  set_tests_properties(medium_package PROPERTIES LABELS unit TIMEOUT 120 RUN_SERIAL TRUE)
endif()
