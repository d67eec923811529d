# Install rules and packages: a .tar.gz on Linux (programs in bin/, the
# documentation, licences and examples in share/doc/tervalunx/), a .zip in the
# MinGW build that an administrator unpacks into the probe's custom-sensor
# folder as it is.

set(CPACK_PACKAGE_NAME tervalunx)
set(CPACK_PACKAGE_VENDOR "The Tervalunx developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A monitoring sensor for Siemens S7 PLCs and LOGO! modules")
# Programs without symbols and debug information in every package.
set(CPACK_STRIP_FILES ON)
set(_snap7_lgpl "${SNAP7_SOURCE_DIR}/deps/snap7/lgpl-3.0.txt")
set(_snap7_gpl "${SNAP7_SOURCE_DIR}/deps/snap7/gpl.txt")

if(WIN32)
  set(_doc .)
  install(TARGETS tervalunx ${TERVALUNX_CHECK_TARGET} RUNTIME DESTINATION .)
  install(FILES examples/Tervalunx.Dialect packaging/windows/Plant.Prf packaging/windows/INSTALL.txt
          packaging/windows/ERRORS.txt packaging/windows/PROFILES.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME "tervalunx-${PROJECT_VERSION}-windows-x86_64")
else()
  set(_doc share/doc/tervalunx)
  install(TARGETS tervalunx plc-sim ${TERVALUNX_CHECK_TARGET} RUNTIME DESTINATION bin)
  install(FILES README.md ARCHITECTURE.md DESTINATION ${_doc})
  install(DIRECTORY docs/ DESTINATION ${_doc}/docs)
  install(DIRECTORY examples/ DESTINATION ${_doc}/examples)
  # The wrapper for an "SSH Script Advanced" sensor (/var/prtg/scriptsxml).
  install(PROGRAMS packaging/linux/tervalunx.sh DESTINATION share/tervalunx/scriptsxml)
  # The wrapper for the plugin-running monitoring systems (the Nagios dialect).
  install(PROGRAMS packaging/linux/check_tervalunx DESTINATION share/tervalunx/plugins)
  # Their definitions: an Icinga 2 CheckCommand, a Nagios/Naemon command.
  install(FILES packaging/linux/icinga2/tervalunx.conf DESTINATION share/tervalunx/icinga2)
  install(FILES packaging/linux/nagios/tervalunx.cfg DESTINATION share/tervalunx/nagios)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME "tervalunx-${PROJECT_VERSION}-linux-x86_64")
endif()
install(FILES LICENSE packaging/THIRD-PARTY-NOTICES.txt "${_snap7_lgpl}" DESTINATION ${_doc})
install(FILES "${_snap7_gpl}" DESTINATION ${_doc} RENAME gpl-3.0.txt)

include(CPack)
