# What `cmake --install` puts where for libhanverto, in two install components, one Debian
# package each (Package.cmake): `library`, the shared library (package libhanverto1, which the
# programs' packages depend on), and `dev`, what programs are built with (package
# libhanverto-dev): the headers, the .so link, the static library, hanverto.pc for pkg-config
# and the CMake package for find_package(Hanverto). Included by Install.cmake.
include(CMakePackageConfigHelpers)

# The library's folder: Debian's multiarch one (lib/x86_64-linux-gnu) where the system has one,
# whatever the prefix, so that hanverto.pc and the CMake package are found per architecture.
set(HANVERTO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(HANVERTO_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

set(HANVERTO_LIBRARY_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/libhanverto1)
set(HANVERTO_DEV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/libhanverto-dev)
set(_hanverto_cmake_dir ${HANVERTO_INSTALL_LIBDIR}/cmake/Hanverto)

# A shared library is not a program: 0644, as Debian installs them. Installed without RUNPATH.
install(TARGETS hanverto_shared EXPORT HanvertoTargets
  LIBRARY DESTINATION ${HANVERTO_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS hanverto_static EXPORT HanvertoTargets
  ARCHIVE DESTINATION ${HANVERTO_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${_hanverto_root}/include/hanverto/hanverto.h
  ${_hanverto_root}/include/hanverto/hanverto.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hanverto COMPONENT dev)
install(EXPORT HanvertoTargets NAMESPACE Hanverto:: DESTINATION ${_hanverto_cmake_dir}
  COMPONENT dev)
configure_package_config_file(${_hanverto_packaging}/HanvertoConfig.cmake.in
  ${_hanverto_generated}/HanvertoConfig.cmake INSTALL_DESTINATION ${_hanverto_cmake_dir})
write_basic_package_version_file(${_hanverto_generated}/HanvertoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${_hanverto_generated}/HanvertoConfig.cmake
  ${_hanverto_generated}/HanvertoConfigVersion.cmake
  DESTINATION ${_hanverto_cmake_dir} COMPONENT dev)

# hanverto.pc finds the prefix from where it lies, so one file serves every prefix.
file(RELATIVE_PATH HANVERTO_PC_TO_PREFIX /${HANVERTO_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" HANVERTO_PC_TO_PREFIX "${HANVERTO_PC_TO_PREFIX}")
configure_file(${_hanverto_packaging}/hanverto.pc.in ${_hanverto_generated}/hanverto.pc @ONLY)
install(FILES ${_hanverto_generated}/hanverto.pc DESTINATION ${HANVERTO_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)

# The library holds the tables, so the notices of their data come with it; the development
# package points to them.
file(MAKE_DIRECTORY ${_hanverto_generated}/library ${_hanverto_generated}/dev)
hanverto_write_debian_copyright(${_hanverto_generated}/library/copyright "beside this file")
hanverto_write_debian_copyright(${_hanverto_generated}/dev/copyright
  "in ../libhanverto1/ (installed with libhanverto1)")
install(FILES ${_hanverto_notices} ${_hanverto_generated}/library/copyright
  ${_hanverto_generated}/changelog.gz DESTINATION ${HANVERTO_LIBRARY_DOC_DIR} COMPONENT library)
install(FILES ${_hanverto_generated}/dev/copyright ${_hanverto_generated}/changelog.gz
  DESTINATION ${HANVERTO_DEV_DOC_DIR} COMPONENT dev)

# The symbols the library exports, as Debian records them: packaging/libhanverto1.symbols with
# this version filled in, for the package and for the test that holds the library to it.
configure_file(${_hanverto_packaging}/libhanverto1.symbols.in ${_hanverto_generated}/symbols @ONLY)
