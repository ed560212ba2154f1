# Installs the built project into a staging folder and checks what the desktop needs is there
# and valid. Run by ctest with -DBUILD_DIR=... -DSTAGE=...
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
  bin/kamiro
  bin/kamiro-cli
  libexec/kamiro/kamiro-decoder
  share/applications/kamiro.desktop
  share/metainfo/org.kamiro.Kamiro.metainfo.xml
  share/icons/hicolor/scalable/apps/kamiro.svg
  share/man/man1/kamiro.1.gz
  share/man/man1/kamiro-cli.1.gz
  share/doc/kamiro/changelog.gz
  share/doc/kamiro/copyright)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/kamiro.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS "${STAGE}/${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${STAGE}/share/applications/kamiro.desktop"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net
                        "${STAGE}/share/metainfo/org.kamiro.Kamiro.metainfo.xml"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
# Both programs name their version and their licence.
foreach(program kamiro-cli kamiro)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                          "${STAGE}/bin/${program}" --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^(kamiro-cli|Kamiro) 1.05\n" OR
     NOT out MATCHES "Licence GPL-3.0-or-later")
    message(FATAL_ERROR "installed ${program} --version: ${rc} ${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
