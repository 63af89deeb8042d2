# cmake -DCPACK=cpack -DBUILD_DIR=build -DCONTACT="Name <address>"
#       -P CheckPackage.cmake
#
# Makes the Debian package of the build in a scratch directory and has
# lintian, Debian's own package checker, look at it; any error or warning
# fails (the warnings include a changelog that is not in Debian's format).
# Where lintian is missing the check says so and the test counts as skipped.
#
# While the contact is the placeholder on localhost, lintian's two tags about
# that address (bogus-mail-host for the Maintainer field and
# bogus-mail-host-in-debian-changelog for the changelog's signature) are left
# out; a build with a real address is checked for them too.

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed: the package is not checked")
  return()
endif()

set(dir ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${dir})
execute_process(COMMAND ${CPACK} -G DEB -B ${dir} --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB package ${dir}/*.deb)
list(LENGTH package count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one:\n${output}")
endif()

set(options --fail-on error,warning)
if(CONTACT MATCHES "@localhost>$")
  list(APPEND options --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog)
endif()
list(JOIN options " " shown)
message("lintian ${shown} ${package}")
execute_process(COMMAND ${LINTIAN} ${options} ${package} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian finds errors or warnings in ${package}")
endif()
file(REMOVE_RECURSE ${dir})
