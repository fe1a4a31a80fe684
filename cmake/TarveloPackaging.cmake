# The Debian packages, one per install component:
#   utility         tarvelo-utility  pelmora, tarvelo, desktop entry, icon, their manual pages
#   libtorvane1     libtorvane1      libtorvane.so.1, the data files
#   libtorvane-dev  libtorvane-dev   torvane.h, the libtorvane.so link, the pkg-config file
#   libw32n50-1     libw32n50-1      libw32n50.so.1, the private platform library
#   libw32n50-dev   libw32n50-dev    w32n50.h, the libw32n50.so link
#   tools           tarvelo-tools    developer tools and the simulated adapter with its scenarios
# packaging/build-debs.sh configures the Debian way (prefix /usr, multiarch library folder),
# builds them and runs lintian on each.
set(TARVELO_DEB_RELEASE 1)
set(TARVELO_DEB_VERSION ${PROJECT_VERSION}-${TARVELO_DEB_RELEASE})
set(tarvelo_deb_components utility libtorvane1 libtorvane-dev libw32n50-1 libw32n50-dev tools)

# Every package carries the copyright file and the Debian changelog in its doc folder.
set(deb_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${deb_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${deb_dir}/changelog.Debian.gz
  COMMAND gzip -9n -c ${deb_dir}/changelog > ${deb_dir}/changelog.Debian.gz
  DEPENDS ${deb_dir}/changelog)
add_custom_target(deb-changelog ALL DEPENDS ${deb_dir}/changelog.Debian.gz)

# The packages are not uploaded to Debian, so there is no bug (ITP) for the first entry to close.
# These files go into the packages only (installs of one component), not into a plain
# `cmake --install`.
function(tarvelo_deb_package component name section)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${deb_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component} EXCLUDE_FROM_ALL)
  file(WRITE ${deb_dir}/lintian/${name} "# Not uploaded to Debian: no ITP bug for the first \
changelog entry to close.\n${name}: initial-upload-closes-no-bugs\n")
  install(FILES ${deb_dir}/lintian/${name} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section} PARENT_SCOPE)
endfunction()

tarvelo_deb_package(utility tarvelo-utility net)
tarvelo_deb_package(libtorvane1 libtorvane1 libs)
tarvelo_deb_package(libtorvane-dev libtorvane-dev libdevel)
tarvelo_deb_package(libw32n50-1 libw32n50-1 libs)
tarvelo_deb_package(libw32n50-dev libw32n50-dev libdevel)
tarvelo_deb_package(tools tarvelo-tools devel)

# The private platform library (in libw32n50-1) has no stable interface, so everything linking
# it wants the very same build: libtorvane and the programs; the development packages want the
# very same build of their library.
set(same_w32n50 "libw32n50-1 (= ${TARVELO_DEB_VERSION})")
set(same_build "libtorvane1 (= ${TARVELO_DEB_VERSION}), ${same_w32n50}")
set(CPACK_DEBIAN_LIBTORVANE1_PACKAGE_DEPENDS ${same_w32n50})
set(CPACK_DEBIAN_UTILITY_PACKAGE_DEPENDS ${same_build})
set(CPACK_DEBIAN_UTILITY_PACKAGE_SUGGESTS tarvelo-tools)
set(CPACK_DEBIAN_LIBTORVANE-DEV_PACKAGE_DEPENDS "libtorvane1 (= ${TARVELO_DEB_VERSION})")
set(CPACK_DEBIAN_LIBW32N50-DEV_PACKAGE_DEPENDS ${same_w32n50})
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS ${same_build})

set(CPACK_DEBIAN_UTILITY_DESCRIPTION
  "configuration and monitoring utility for a USB 802.11a/b/g adapter
Tarvelo Utility configures and monitors a USB 802.11a/b/g wireless adapter:
it shows the state of the connection, the signal and the traffic, scans for
networks, connects to them, and keeps connection profiles that it selects by
itself when the link is lost.

This package holds the desktop program pelmora, with its notification-area
icon, and tarvelo, the same functions on the command line.")
set(CPACK_DEBIAN_LIBTORVANE1_DESCRIPTION
  "driver-link library of the Tarvelo USB wireless adapter
libtorvane is the C library through which Tarvelo Utility reaches the
adapter's driver: connection state, NDIS requests, modem access, firmware
trace and the remote debug console.

This package holds the shared library and the adapter's data files.")
set(CPACK_DEBIAN_LIBTORVANE-DEV_DESCRIPTION
  "driver-link library of the Tarvelo USB wireless adapter - development files
libtorvane is the C library through which Tarvelo Utility reaches the
adapter's driver: connection state, NDIS requests, modem access, firmware
trace and the remote debug console.

This package holds the header torvane.h, the link to the library and its
pkg-config file.")
set(CPACK_DEBIAN_LIBW32N50-1_DESCRIPTION
  "client library of the Tarvelo adapter wire protocol
libw32n50 is the NDIS access library of Tarvelo Utility: it walks the
registry of adapters, opens and closes them by device name and carries NDIS
requests to the adapter's driver process over the documented adapter wire
protocol.

This package holds the shared library and the private platform library that
it and libtorvane load.")
set(CPACK_DEBIAN_LIBW32N50-DEV_DESCRIPTION
  "client library of the Tarvelo adapter wire protocol - development files
libw32n50 is the NDIS access library of Tarvelo Utility: it walks the
registry of adapters, opens and closes them by device name and carries NDIS
requests to the adapter's driver process over the documented adapter wire
protocol.

This package holds the header w32n50.h and the link to the library.")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
  "developer tools and simulated adapter for Tarvelo Utility
Tools for the developers of Tarvelo Utility and of the adapter's firmware:
 - tarvelo-trace prints the adapter's firmware trace and modem frames;
 - tarvelo-modem peeks and pokes modem registers and the EEPROM;
 - tarvelo-console serves the remote debug console over TCP;
 - tarvelo-adapter-sim simulates the adapter, with its radio scenarios, for
   machines without one.")

# The library packages: their shlibs and symbols, and ldconfig run by trigger. The shlibs files
# are written here rather than by CPack, which would list the private platform library as well.
# CPack would also write postinst/postrm scripts calling ldconfig by hand for any library under
# usr/lib; naming scripts of that name that do not exist turns that off (CPack skips absent
# files, with a warning) and the trigger does the job.
function(tarvelo_deb_library component library)
  file(WRITE ${deb_dir}/${component}/shlibs
       "${library} 1 ${component} (>= ${PROJECT_VERSION})\n")
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA
    ${deb_dir}/${component}/shlibs ${PROJECT_SOURCE_DIR}/packaging/deb/triggers
    ${PROJECT_SOURCE_DIR}/packaging/deb/${component}/symbols
    ${deb_dir}/no-maintainer-scripts/postinst ${deb_dir}/no-maintainer-scripts/postrm PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_STRICT_PERMISSION ON PARENT_SCOPE)
endfunction()
tarvelo_deb_library(libtorvane1 libtorvane)
tarvelo_deb_library(libw32n50-1 libw32n50)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${tarvelo_deb_components})
set(CPACK_PACKAGE_NAME tarvelo-utility)
set(CPACK_PACKAGE_CONTACT "Tarvelo Utility developers <maintainers@tarvelo.invalid>")
set(CPACK_DEBIAN_PACKAGE_SOURCE tarvelo-utility)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARVELO_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries, looked up in the build tree; their packages come from the explicit Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}
    ${CMAKE_BINARY_DIR}/${TARVELO_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the packages carry stripped programs.
set(CPACK_STRIP_FILES ON)
include(CPack)
