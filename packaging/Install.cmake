# What `cmake --install` puts where: the two programs, the window's desktop entry, icons and
# AppStream metainfo, the converter's man page, and the licences of our code and of the data
# the program carries. Included at the end of the top-level CMakeLists.txt, once every target
# exists. The Debian package (Package.cmake) is made from exactly these rules.
include(GNUInstallDirs)

set(HANVERTO_HOMEPAGE_URL "https://github.com/hanverto/hanverto" CACHE STRING
  "The project's web address, named in the AppStream metainfo and the Debian package")
set(HANVERTO_SCREENSHOT_URL "${HANVERTO_HOMEPAGE_URL}/raw/main/docs/screenshot.png" CACHE STRING
  "Where software centres fetch the window's screenshot (docs/screenshot.png); AppStream accepts only http(s) addresses")

set(_hanverto_packaging ${CMAKE_CURRENT_LIST_DIR})
set(_hanverto_root ${CMAKE_CURRENT_LIST_DIR}/..)
# The Debian convention: a package's documents and licences live in share/doc/<package>.
set(HANVERTO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/hanverto)

foreach(_program hanverto hanverto-convert)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The desktop integration belongs to the window and comes only with it.
if(TARGET hanverto)
  install(FILES ${_hanverto_packaging}/hanverto.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  foreach(_size 16 32 48 128)
    install(FILES ${_hanverto_packaging}/icons/hanverto-${_size}.png
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${_size}x${_size}/apps
      RENAME hanverto.png)
  endforeach()
  install(FILES ${_hanverto_packaging}/icons/hanverto.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)

  configure_file(${_hanverto_packaging}/io.github.hanverto.Hanverto.metainfo.xml.in
    ${CMAKE_CURRENT_BINARY_DIR}/packaging/io.github.hanverto.Hanverto.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/io.github.hanverto.Hanverto.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
endif()

if(TARGET hanverto-convert AND EXISTS ${_hanverto_root}/cli/hanverto-convert.1)
  install(FILES ${_hanverto_root}/cli/hanverto-convert.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Licences: ours, and the notices of the data our tables are derived from. `copyright` gathers
# them in Debian's machine-readable form.
set(_hanverto_notices
  ${_hanverto_root}/LICENSE
  ${_hanverto_root}/conversion/generated/OPENCC-NOTICE.txt
  ${_hanverto_root}/conversion/generated/JIEBA-NOTICE.txt
  ${_hanverto_root}/LICENSES/WINDOWS-CODEPAGES-NOTICE.txt)
include(${_hanverto_packaging}/DebianCopyright.cmake)
hanverto_write_debian_copyright(${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright)
install(FILES ${_hanverto_notices} ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright
  DESTINATION ${HANVERTO_DOC_DIR})

# The installed tree: every file in its place, the desktop entry and metainfo valid.
if(TARGET hanverto)
  set(_hanverto_parts --with-window)
endif()
add_test(NAME packaging_install_tree
  COMMAND ${_hanverto_packaging}/tests/check-install.sh ${CMAKE_BINARY_DIR} ${_hanverto_parts})
# The icon set is the window's own picture at every size.
add_test(NAME packaging_icons COMMAND ${_hanverto_packaging}/tests/check-icons.sh)
