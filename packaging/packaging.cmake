# Install rules and packages (CPack): a Debian package on Linux, a ZIP on
# Windows. Included by the top-level CMakeLists.txt once the programs exist.
set(PELMORATH_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_PACKAGE_NAME pelmorath-preview)
set(CPACK_PACKAGE_VENDOR "Pelmorath Preview maintainers")
set(CPACK_PACKAGE_CONTACT "Pelmorath Preview maintainers <maintainers@users.noreply.c-seed-ad4db14e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "preview of the milling path and drill holes of a circuit board job")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  # Everything in the top folder of the archive: unpack and run.
  install(TARGETS pelmorath-preview RUNTIME DESTINATION .)
  install(FILES README.md ${PELMORATH_PACKAGING}/icons/pelmorath-preview.ico DESTINATION .)
  install(DIRECTORY docs DESTINATION .)
  install(FILES examples/demo.scr examples/demo.drd DESTINATION examples)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
set(PELMORATH_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelmorath-preview)
set(PELMORATH_APP_ID org.pelmorath.Preview)
set(generated ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS pelmorath-preview pelmorath-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PELMORATH_PACKAGING}/${PELMORATH_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PELMORATH_PACKAGING}/icons/pelmorath-preview.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${PELMORATH_PACKAGING}/icons/pelmorath-preview-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME pelmorath-preview.png)
endforeach()
configure_file(${PELMORATH_PACKAGING}/${PELMORATH_APP_ID}.metainfo.xml.in
  ${generated}/${PELMORATH_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${PELMORATH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog are installed compressed, as Debian wants
# them (-n: no name or time stamp inside, so the bytes depend on the text alone).
find_program(PELMORATH_GZIP gzip REQUIRED)
# The manual pages name installed files, so they are finished when they are
# installed, under the prefix of that install (a --prefix given then, or the
# package's /usr): here they get the version, @PELMORATH_FULL_DOCDIR@ stays.
set(PELMORATH_FULL_DOCDIR "@PELMORATH_FULL_DOCDIR@")
foreach(page pelmorath-preview.1 pelmorath-render.1)
  configure_file(${PELMORATH_PACKAGING}/man/${page}.in ${generated}/${page}.in @ONLY)
endforeach()
install(CODE "
  set(PELMORATH_GENERATED \"${generated}\")
  set(PELMORATH_DOCDIR \"${PELMORATH_DOCDIR}\")
  set(PELMORATH_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(PELMORATH_GZIP \"${PELMORATH_GZIP}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install-man-pages.cmake\")")
set(compressed)
configure_file(${PELMORATH_PACKAGING}/debian/changelog.in ${generated}/changelog @ONLY)
list(APPEND compressed changelog)
set(compressed_outputs)
foreach(file ${compressed})
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND ${PELMORATH_GZIP} -9 -n -c ${generated}/${file} > ${generated}/${file}.gz
    DEPENDS ${generated}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND compressed_outputs ${generated}/${file}.gz)
endforeach()
add_custom_target(pelmorath_compressed_docs ALL DEPENDS ${compressed_outputs})
install(FILES README.md ${PELMORATH_PACKAGING}/debian/copyright ${generated}/changelog.gz
  DESTINATION ${PELMORATH_DOCDIR})
# The README links into docs/: it goes beside it.
install(DIRECTORY docs DESTINATION ${PELMORATH_DOCDIR})
install(FILES examples/demo.scr examples/demo.drd DESTINATION ${PELMORATH_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The status and help lines are drawn in a Tahoma-metric face (fonts-wine),
# found through fontconfig, whose package keeps the font cache.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine, fontconfig")
# CPack puts the summary first and indents the lines; an empty line is a
# paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A fast, exact desktop previewer for the work of a circuit-board milling and
drilling machine. Pointed at a board script (the isolation-milling path, in
millimetres) it shows, before the job runs, the milling path, the drill holes
slid against the board until they fit, the total and milled length, and
on-screen distances in thou.

The package also holds pelmorath-render, which paints the same frame to a
PNG file without a display.")
include(CPack)
