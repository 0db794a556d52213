# The Debian packages, made by CPack from the install components of Install.cmake:
#   scripts/package      (or: cpack -G DEB in a Release build folder)
# gives <build>/libhanverto1_<version>_<arch>.deb (the shared library),
# <build>/libhanverto-dev_<version>_<arch>.deb (its headers, pkg-config and CMake files),
# <build>/hanverto-convert_<version>_<arch>.deb (the command line, no Qt) and, when the window is
# built, <build>/hanverto_<version>_<arch>.deb (the window, which depends on the converter).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hanverto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Hanverto developers")
set(CPACK_PACKAGE_CONTACT ${HANVERTO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HANVERTO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL library dev convert)
if(TARGET hanverto)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
if(TARGET hanverto_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Both come from one source tree and share its changelog.
set(CPACK_DEBIAN_PACKAGE_SOURCE hanverto)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HANVERTO_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link (Qt 6, ICU when used, the C runtime) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The programs link libhanverto.so.1, which is in the build folder, not yet in a package:
# dpkg-shlibdeps finds it there and leaves it to the Depends lines below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})

# Descriptions: the first line is the summary; the rest is wrapped by hand, as dpkg shows it.
set(CPACK_DEBIAN_CONVERT_PACKAGE_NAME hanverto-convert)
set(CPACK_DEBIAN_CONVERT_DESCRIPTION [=[
Chinese text converter between GB, Big5 and UTF-8 (command line)
hanverto-convert converts Chinese text in files and pipes between encodings
and between scripts: GB (code page 936) to UTF-8 and back; GB to Big5 (code
page 950) with Simplified characters turned into Traditional ones, and back;
Simplified to Traditional characters and back within GB; and between the
Windows code pages 874, 932, 936, 949, 950, 1250 to 1258 and UTF-8.

Input of any size is converted in a few MiB of memory. The window that makes
the same conversions is in the package hanverto.]=])

set(CPACK_DEBIAN_CONVERT_PACKAGE_DEPENDS "libhanverto1 (= ${PROJECT_VERSION})")

# The library: the tables and the conversions once, for both programs and for any other.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libhanverto1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# Its symbols and shlibs files for dpkg-shlibdeps of the packages that link it; the loader's
# cache updated by the ldconfig trigger, and maintainer scripts of our own so that CPack writes
# none that run ldconfig themselves.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/symbols
  ${CMAKE_CURRENT_LIST_DIR}/libhanverto1/triggers ${CMAKE_CURRENT_LIST_DIR}/libhanverto1/postinst
  ${CMAKE_CURRENT_LIST_DIR}/libhanverto1/postrm)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # only libhanverto1 holds a shared library
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION [=[
Chinese text conversion library (encodings, Simplified/Traditional)
libhanverto converts Chinese text between encodings -- the Windows code pages
such as GBK (936) and Big5 (950), GB 18030, Big5-HKSCS, UTF-8 and UTF-16 --
and between Simplified and Traditional characters with Taiwan and Hong Kong
wording, detects the encoding of text, and makes the six conversions of the
Hanverto window, through a stable C interface.

This package holds the shared library that hanverto-convert, the window and
other programs use.]=])

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libhanverto-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libhanverto1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_DESCRIPTION [=[
Chinese text conversion library (development files)
libhanverto converts Chinese text between encodings and between Simplified
and Traditional characters, and detects the encoding of text.

This package holds what programs are built with: the C header hanverto.h,
the C++ header hanverto.hpp, the static library, hanverto.pc for pkg-config
and the CMake package for find_package(Hanverto).]=])

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME hanverto)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION [=[
Chinese text converter between GB, Big5 and UTF-8, Simplified and Traditional
Hanverto converts Chinese text between encodings and between scripts in a
window: GB (code page 936) to UTF-8 and back; GB to Big5 (code page 950) with
Simplified characters turned into Traditional ones, and back; and Simplified
to Traditional characters and back within GB.

The command-line converter for files and pipes, hanverto-convert, comes with
it (package hanverto-convert).]=])
# Beyond the libraries dpkg-shlibdeps finds: the converter's package, which holds the licence
# notices the window's copyright file points to (and the command line the window's users got
# before the split); Qt's X11 platform plugin, loaded at run time (without it the window cannot
# open); Qt's translations, which put the file chooser's own words in Chinese; and the fonts
# the window asks for by name.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
  "libhanverto1 (= ${PROJECT_VERSION}), hanverto-convert (= ${PROJECT_VERSION}), qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, fonts-arphic-uming, fonts-wqy-microhei")
# Chinese input in the panes: fcitx5 needs its Qt 6 module; IBus's Qt 6 module is part of
# libqt6gui6, which the window already depends on. The engines themselves are suggested:
# Pinyin for Simplified, Zhuyin (chewing) for Traditional typing.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS
  "fcitx5-chinese-addons | ibus-libpinyin, fcitx5-chewing | ibus-chewing")

# The Python module, for Debian's Python 3 (the extension is built for its version).
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-hanverto)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "libhanverto1 (= ${PROJECT_VERSION}), python3 (>= ${HANVERTO_PYTHON_VERSION}~), python3 (<< ${HANVERTO_PYTHON_NEXT_VERSION})")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION [=[
Chinese text conversion for Python (encodings, Simplified/Traditional)
The module hanverto converts Chinese text between encodings -- GBK (936),
GB 18030-2022, Big5 (950), Big5-HKSCS, UTF-8, UTF-16 and the other Windows
code pages -- with Python's error handlers, changes Simplified characters to
Traditional ones and back with Taiwan and Hong Kong wording, and detects the
encoding of text. Incremental decoders and encoders come with it, and codecs
for Python's registry, so that open() reads and writes files in them.

It is built on libhanverto; its conversions are byte for byte those of
hanverto-convert.]=])

include(CPack)
