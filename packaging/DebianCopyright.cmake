# Writes share/doc/hanverto/copyright in Debian's machine-readable format
# (https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/) from the licence files
# themselves, so the two can never disagree.

# The licence text of `file` from the line that starts with `first_line` on (the whole file when
# empty) up to the first blank line after `last_marker` (the end when empty), laid out as a
# Debian copyright field body: each line indented by one space, blank lines as " .".
function(_hanverto_licence_body file first_line last_marker out_var)
  file(READ ${file} text)
  if(first_line)
    string(FIND "${text}" "${first_line}" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "${file}: no line '${first_line}'")
    endif()
    string(SUBSTRING "${text}" ${start} -1 text)
  endif()
  if(last_marker)
    string(FIND "${text}" "${last_marker}" marker)
    if(marker EQUAL -1)
      message(FATAL_ERROR "${file}: no '${last_marker}'")
    endif()
    string(SUBSTRING "${text}" ${marker} -1 tail)
    string(FIND "${tail}" "\n\n" tail_end)
    math(EXPR end "${marker} + ${tail_end}")
    string(SUBSTRING "${text}" 0 ${end} text)
  endif()
  string(STRIP "${text}" text)
  string(REPLACE "\n" "\n " text " ${text}")
  # Twice, because one pass cannot see two blank lines in a row.
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# `notices_where` says where the notices named in the header are, seen from the file.
function(hanverto_write_debian_copyright output notices_where)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  _hanverto_licence_body(${root}/LICENSE "" "SOFTWARE." mit)
  _hanverto_licence_body(${root}/LICENSES/WINDOWS-CODEPAGES-NOTICE.txt "UNICODE LICENSE V3" "" unicode)
  # The text goes through file(WRITE) whole; a semicolon in it is kept as it is.
  file(WRITE ${output}.new
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Hanverto
Source: ${HANVERTO_HOMEPAGE_URL}
Comment: The notices ${notices_where} (LICENSE, OPENCC-NOTICE.txt,
 JIEBA-NOTICE.txt, WINDOWS-CODEPAGES-NOTICE.txt) say which data each table is derived from.

Files: *
Copyright: 2026 The Hanverto developers
License: MIT

Files: conversion/generated/script_*
Copyright: 2010-2014 Carbo Kuo <byvoid@byvoid.com> and the OpenCC contributors
License: Apache-2.0
Comment: Tables derived from the dictionaries of Open Chinese Convert (OpenCC) 1.4.2,
 https://github.com/BYVoid/OpenCC, keeping what code page 936 can write.

Files: conversion/generated/script_to_traditional.cpp
Copyright: 2010-2014 Carbo Kuo <byvoid@byvoid.com> and the OpenCC contributors
 2012-2017 Sun Junyi <ccnusjy@gmail.com>
License: Apache-2.0 and MIT
Comment: Derived from the dictionaries of OpenCC 1.4.2 as above; its phrase weights come from the
 word frequencies of jieba's dictionary (Debian's python3-jieba 0.42.1-3),
 https://github.com/fxsjy/jieba.

Files: conversion/generated/codepage_*
Copyright: Microsoft Corporation
 2016-2024 Unicode, Inc.
License: Unicode-3.0
Comment: Tables derived from Microsoft's WindowsBestFit files as published by the
 Unicode Consortium, keeping the round-trip mappings only.

License: MIT
${mit}

License: Apache-2.0
 On Debian systems the full text of the Apache License 2.0 is in
 /usr/share/common-licenses/Apache-2.0; it is also in OPENCC-NOTICE.txt (see above).

License: Unicode-3.0
${unicode}
")
  # Rewritten only when it changes, so an unchanged configure does not reinstall it.
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()
