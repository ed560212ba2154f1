# Builds the Debian package of a build into a folder of its own (so that it shares no staging
# files with other tests) and runs lintian on it: no error and no warning may remain.
# Run by ctest with -DCPACK=... -DBUILD_DIR=... -DWORK=...
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("SKIP: lintian is not installed")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs "${WORK}/*.deb")
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} package(s), status ${rc}: ${out}")
endif()

# The fields lintian does not judge: the description as written, the libraries found.
foreach(field Description Depends)
  execute_process(COMMAND dpkg-deb --field ${debs} ${field} OUTPUT_VARIABLE ${field})
endforeach()
if(Description MATCHES ";" OR NOT Description MATCHES "\n \\(kamiro-cli\\)\\.")
  message(FATAL_ERROR "package description:\n${Description}")
endif()
if(NOT Depends MATCHES "libc6" OR NOT Depends MATCHES "libqt6widgets6" OR
   NOT Depends MATCHES "libpng16")
  message(FATAL_ERROR "package dependencies: ${Depends}")
endif()

execute_process(COMMAND "${LINTIAN}" --fail-on error,warning ${debs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE errors)
if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian (status ${rc}):\n${out}${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
