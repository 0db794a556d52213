# What `cmake --install` puts where: the two programs, the window's desktop entry, icons and
# AppStream metainfo, the man pages, the converter's shell completion, and the licences of our
# code and of the data the programs carry. Included at the end of the top-level CMakeLists.txt, once every target exists. Two
# install components, one Debian package each (Package.cmake): `convert`, the command line and
# the licences (package hanverto-convert, no Qt), and `window`, the window and its desktop
# integration (package hanverto, which depends on hanverto-convert). Both programs link
# libhanverto.so.1, whose components `library` and `dev` InstallLibrary.cmake installs.
include(GNUInstallDirs)

set(HANVERTO_HOMEPAGE_URL "https://github.com/hanverto/hanverto" CACHE STRING
  "The project's web address, named in the AppStream metainfo and the Debian package")
set(HANVERTO_SCREENSHOT_URL "${HANVERTO_HOMEPAGE_URL}/raw/main/docs/screenshot.png" CACHE STRING
  "Where software centres fetch the window's screenshot (docs/screenshot.png); AppStream accepts only http(s) addresses")

set(_hanverto_packaging ${CMAKE_CURRENT_LIST_DIR})
set(_hanverto_root ${CMAKE_CURRENT_LIST_DIR}/..)
# The Debian convention: a package's documents and licences live in share/doc/<package>. The
# licence notices are installed once, with the converter, which the window's package depends on.
set(HANVERTO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/hanverto-convert)
set(HANVERTO_WINDOW_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/hanverto)
set(_hanverto_generated ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_hanverto_generated})

# Debian ships man pages and changelogs compressed with gzip -9n (no name or time stamp, so the
# bytes depend on the text alone). Done at configure time, which reruns when the source changes,
# so that `cmake --install` finds them whatever targets were built.
function(_hanverto_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${output}.new RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed: ${status}")
  endif()
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()

# The programs, stripped for packages (cpack, cmake --install --strip) like dh_strip does: the
# symbols, then the compiler's .comment and the .note section, which nothing reads at run time.
function(_hanverto_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endif()
endfunction()
if(TARGET hanverto-convert)
  _hanverto_install_program(hanverto-convert convert)
endif()
if(TARGET hanverto)
  _hanverto_install_program(hanverto window)
endif()

# The desktop integration belongs to the window and comes only with it.
if(TARGET hanverto)
  install(FILES ${_hanverto_packaging}/hanverto.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT window)
  foreach(_size 16 32 48 128)
    install(FILES ${_hanverto_packaging}/icons/hanverto-${_size}.png
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${_size}x${_size}/apps
      RENAME hanverto.png COMPONENT window)
  endforeach()
  install(FILES ${_hanverto_packaging}/icons/hanverto.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT window)

  configure_file(${_hanverto_packaging}/io.github.hanverto.Hanverto.metainfo.xml.in
    ${CMAKE_CURRENT_BINARY_DIR}/packaging/io.github.hanverto.Hanverto.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/io.github.hanverto.Hanverto.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT window)

  _hanverto_gzip(${_hanverto_packaging}/hanverto.1 ${_hanverto_generated}/hanverto.1.gz)
  install(FILES ${_hanverto_generated}/hanverto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT window)
endif()

if(TARGET hanverto-convert AND EXISTS ${_hanverto_root}/cli/hanverto-convert.1)
  _hanverto_gzip(${_hanverto_root}/cli/hanverto-convert.1 ${_hanverto_generated}/hanverto-convert.1.gz)
  install(FILES ${_hanverto_generated}/hanverto-convert.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT convert)
endif()

# The shells' completion of the converter, where Debian's bash-completion, zsh and fish look.
if(TARGET hanverto-convert)
  set(_hanverto_completion ${_hanverto_root}/cli/completion)
  install(FILES ${_hanverto_completion}/hanverto-convert.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
    RENAME hanverto-convert COMPONENT convert)
  install(FILES ${_hanverto_completion}/_hanverto-convert
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions COMPONENT convert)
  install(FILES ${_hanverto_completion}/hanverto-convert.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d COMPONENT convert)
endif()

# The maintainer, named in the packages and in their changelog: a name and an <address>.
set(_hanverto_maintainer "The Hanverto developers <hanverto@users.noreply.github.com>")
set(HANVERTO_PACKAGE_MAINTAINER ${_hanverto_maintainer}
  CACHE STRING "The Maintainer field of the Debian packages (a name and an <address>)")
# Build folders configured before the maintainer had an address keep the old value in their cache.
if(HANVERTO_PACKAGE_MAINTAINER STREQUAL "The Hanverto developers")
  set_property(CACHE HANVERTO_PACKAGE_MAINTAINER PROPERTY VALUE ${_hanverto_maintainer})
endif()
if(NOT HANVERTO_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "HANVERTO_PACKAGE_MAINTAINER must be a name and an <address>, "
    "such as 'Jane Doe <jane@example.org>', not '${HANVERTO_PACKAGE_MAINTAINER}'")
endif()

# The changelog of both packages (one source, one history). The version is native (no Debian
# revision), so Debian names the file changelog.gz.
file(STRINGS ${_hanverto_packaging}/changelog.in _hanverto_changelog_top LIMIT_COUNT 1)
if(NOT _hanverto_changelog_top MATCHES "^hanverto \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in has no entry for version ${PROJECT_VERSION} at the top")
endif()
configure_file(${_hanverto_packaging}/changelog.in ${_hanverto_generated}/changelog @ONLY)
_hanverto_gzip(${_hanverto_generated}/changelog ${_hanverto_generated}/changelog.gz)

# Licences: ours, and the notices of the data our tables are derived from. `copyright` gathers
# them in Debian's machine-readable form; each package has one, the window's pointing at the
# notices beside the converter's.
set(_hanverto_notices
  ${_hanverto_root}/LICENSE
  ${_hanverto_root}/conversion/generated/OPENCC-NOTICE.txt
  ${_hanverto_root}/conversion/generated/JIEBA-NOTICE.txt
  ${_hanverto_root}/LICENSES/WINDOWS-CODEPAGES-NOTICE.txt)
include(${_hanverto_packaging}/DebianCopyright.cmake)
hanverto_write_debian_copyright(${_hanverto_generated}/copyright "beside this file")
install(FILES ${_hanverto_notices} ${_hanverto_generated}/copyright ${_hanverto_generated}/changelog.gz
  DESTINATION ${HANVERTO_DOC_DIR} COMPONENT convert)
if(TARGET hanverto)
  file(MAKE_DIRECTORY ${_hanverto_generated}/window)
  hanverto_write_debian_copyright(${_hanverto_generated}/window/copyright
    "in ../hanverto-convert/ (installed with this package)")
  install(FILES ${_hanverto_generated}/window/copyright ${_hanverto_generated}/changelog.gz
    DESTINATION ${HANVERTO_WINDOW_DOC_DIR} COMPONENT window)
endif()

# The library and its development files (libhanverto1, libhanverto-dev).
include(${_hanverto_packaging}/InstallLibrary.cmake)
# The Python module (python3-hanverto).
include(${_hanverto_packaging}/InstallPython.cmake)

if(HANVERTO_BUILD_TESTS)
  # The installed tree: every file in its place, the desktop entry and metainfo valid.
  if(TARGET hanverto)
    set(_hanverto_parts --with-window)
  endif()
  add_test(NAME packaging_install_tree
    COMMAND ${_hanverto_packaging}/tests/check-install.sh ${CMAKE_BINARY_DIR} ${_hanverto_parts})
  # The icon set is the window's own picture at every size.
  add_test(NAME packaging_icons COMMAND ${_hanverto_packaging}/tests/check-icons.sh)
endif()
