# Run by `cmake --install` (and by CPack): finishes the manual pages with the
# paths of this install and installs them compressed. The caller sets
# PELMORATH_GENERATED (the pages with their version, from configure time),
# PELMORATH_DOCDIR and PELMORATH_MANDIR (relative to the prefix, or absolute)
# and PELMORATH_GZIP.
foreach(dir DOCDIR MANDIR)
  if(IS_ABSOLUTE "${PELMORATH_${dir}}")
    set(full_${dir} "${PELMORATH_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${PELMORATH_${dir}}")
  endif()
endforeach()
set(PELMORATH_FULL_DOCDIR "${full_DOCDIR}")
set(finished "${PELMORATH_GENERATED}/installed-man")
file(MAKE_DIRECTORY "${finished}")
foreach(page pelmorath-preview.1 pelmorath-render.1)
  configure_file("${PELMORATH_GENERATED}/${page}.in" "${finished}/${page}" @ONLY)
  execute_process(COMMAND "${PELMORATH_GZIP}" -9 -n -c "${finished}/${page}"
    OUTPUT_FILE "${finished}/${page}.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${page} failed: ${status}")
  endif()
  file(INSTALL DESTINATION "${full_MANDIR}/man1" TYPE FILE FILES "${finished}/${page}.gz")
endforeach()
