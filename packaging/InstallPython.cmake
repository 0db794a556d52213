# The Python module (package python3-hanverto, component `python`): the package hanverto/ with
# its extension, which loads libhanverto.so.1 from libhanverto1; the notices of the tables' data
# are installed with that library.
if(NOT TARGET hanverto_python)
  return()
endif()
set(HANVERTO_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
  "Where the Python package goes, below the prefix (Debian's place for every Python 3)")
set(HANVERTO_PYTHON_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-hanverto)

install(TARGETS hanverto_python LIBRARY DESTINATION ${HANVERTO_PYTHON_INSTALL_DIR}/hanverto
  COMPONENT python)
file(GLOB _hanverto_python_files ${_hanverto_root}/python/hanverto/*.py
     ${_hanverto_root}/python/hanverto/*.pyi ${_hanverto_root}/python/hanverto/py.typed)
install(FILES ${_hanverto_python_files} DESTINATION ${HANVERTO_PYTHON_INSTALL_DIR}/hanverto
  COMPONENT python)

file(MAKE_DIRECTORY ${_hanverto_generated}/python)
hanverto_write_debian_copyright(${_hanverto_generated}/python/copyright
  "in ../libhanverto1/ (installed with libhanverto1)")
install(FILES ${_hanverto_generated}/python/copyright ${_hanverto_generated}/changelog.gz
  DESTINATION ${HANVERTO_PYTHON_DOC_DIR} COMPONENT python)
