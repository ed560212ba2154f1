# Installation layout and the Debian package.
include(GNUInstallDirs)

if(TARGET kamiro)
  install(TARGETS kamiro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET kamiro-cli)
  install(TARGETS kamiro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The decoding worker both programs start; they find it at ../libexec/kamiro from their folder.
install(TARGETS kamiro-decoder RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kamiro)

install(FILES data/kamiro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.kamiro.Kamiro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/kamiro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES data/icons/kamiro-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME kamiro.png)
endforeach()
# Man pages and the changelog go out compressed, as Debian's policy asks; gzip -n leaves the
# time out of the file, so the package is the same whoever builds it.
set(KAMIRO_GZIP_DIR ${CMAKE_BINARY_DIR}/gzipped)
set(KAMIRO_GZIPPED)
foreach(file man/kamiro.1 man/kamiro-cli.1 deb/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${KAMIRO_GZIP_DIR}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KAMIRO_GZIP_DIR}
                     COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh
                             ${CMAKE_SOURCE_DIR}/data/${file} ${KAMIRO_GZIP_DIR}/${name}.gz
                     DEPENDS ${CMAKE_SOURCE_DIR}/data/${file} VERBATIM)
  list(APPEND KAMIRO_GZIPPED ${KAMIRO_GZIP_DIR}/${name}.gz)
endforeach()
add_custom_target(kamiro_gzipped_docs ALL DEPENDS ${KAMIRO_GZIPPED})
install(FILES ${KAMIRO_GZIP_DIR}/kamiro.1.gz ${KAMIRO_GZIP_DIR}/kamiro-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's place for them, whatever the project's name: the package's name.
set(KAMIRO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kamiro)
install(FILES ${KAMIRO_GZIP_DIR}/changelog.gz data/deb/copyright DESTINATION ${KAMIRO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kamiro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Kamiro developers <kamiro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Give pictures a poster look")
# One string (a list would put CMake's ';' between its pieces), in lines that stay within the
# 80 columns of a package description.
set(CPACK_PACKAGE_DESCRIPTION
    "Kamiro reduces a picture to 2 to 256 flat colours and gives it a poster\n\
look: it can turn it grey, remove isolated pixels, put a solid background\n\
behind its outlines, lay it out in mosaic tiles, draw outlines and soften\n\
them. Results are saved as BMP or PNG files, one picture at a time in a\n\
window (kamiro) or a whole folder at once, also on the command line\n\
(kamiro-cli).")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kamiro.example.org")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The package's dependencies are the Debian libraries the programs link against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
