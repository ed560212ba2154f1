# Installation layout and the Debian package.
include(GNUInstallDirs)

if(TARGET kamiro)
  install(TARGETS kamiro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET kamiro-cli)
  install(TARGETS kamiro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES data/kamiro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.kamiro.Kamiro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/kamiro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES data/icons/kamiro-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME kamiro.png)
endforeach()
install(FILES data/man/kamiro.1 data/man/kamiro-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kamiro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Kamiro developers <kamiro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Give pictures a poster look")
set(CPACK_PACKAGE_DESCRIPTION
    "Kamiro reduces pictures to 2-256 flat colours with outlines, mosaic tiles and more,\n"
    "in a window (kamiro) or on the command line (kamiro-cli).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The package's dependencies are the Debian libraries the programs link against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
