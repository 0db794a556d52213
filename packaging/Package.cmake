# The Debian package, made by CPack from the install rules of Install.cmake:
#   scripts/package      (or: cpack -G DEB in a Release build folder)
# gives <build>/hanverto_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hanverto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Hanverto developers")
set(HANVERTO_PACKAGE_MAINTAINER "The Hanverto developers" CACHE STRING
  "The Maintainer field of the Debian package (a name and an <address>)")
set(CPACK_PACKAGE_CONTACT ${HANVERTO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Chinese text converter between GB, Big5 and UTF-8, Simplified and Traditional")
# Wrapped by hand: dpkg shows the lines as they are.
set(CPACK_PACKAGE_DESCRIPTION [=[
Hanverto converts Chinese text between encodings and between scripts:
GB (code page 936) to UTF-8 and back; GB to Big5 (code page 950) with
Simplified characters turned into Traditional ones, and back; and
Simplified to Traditional characters and back within GB.

The package holds the window, hanverto, and the command-line converter
for files and pipes, hanverto-convert.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HANVERTO_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The libraries the programs link (Qt 6, ICU when used, the C++ runtime) come from
# dpkg-shlibdeps. What it cannot see is named here: Qt loads its X11 platform plugin at run
# time (qt6-qpa-plugins; without it the window cannot open), and the window asks for these
# fonts by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET hanverto)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-dejavu-core, fonts-arphic-uming, fonts-wqy-microhei")
  # Chinese input in the panes: fcitx5 needs its Qt 6 module; IBus's Qt 6 module is part of
  # libqt6gui6, which the window already depends on. The engines themselves are suggested.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6")
  # Pinyin for Simplified, Zhuyin (chewing) for Traditional typing.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "fcitx5-chinese-addons | ibus-libpinyin, fcitx5-chewing | ibus-chewing")
endif()

include(CPack)
