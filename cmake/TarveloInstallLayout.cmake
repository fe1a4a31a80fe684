# Where things land, installed and in the build tree. The build tree mirrors the install layout
# (bin/, the library folder, its private tarvelo/ folder, share/), so the paths the programs and
# libraries find each other and their data by are the same in both.
#
# Public libraries (libtorvane, libw32n50) go to the library folder. The library only ours load
# (the platform services) goes to its tarvelo/ subfolder, found through RUNPATH, so it stays out
# of the system's library namespace.
set(TARVELO_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tarvelo)

# Installs that name no component (icons, metainfo, desktop files) belong to the utility.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME utility)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})

# Programs and the public libraries find the private folder through RUNPATH; the public folder
# (where libtorvane finds libw32n50) is added only when the loader would not search it anyway
# (an install under a prefix of one's own).
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${TARVELO_PRIVATE_LIBDIR}")
set(TARVELO_PUBLIC_LIBRARY_RPATH "$ORIGIN/tarvelo")
if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  list(APPEND CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  list(APPEND TARVELO_PUBLIC_LIBRARY_RPATH "$ORIGIN")
endif()

# tarvelo_private_library(TARGET COMPONENT): a shared library of the private folder, found by
# the public libraries and programs that link it.
function(tarvelo_private_library target component)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${TARVELO_PRIVATE_LIBDIR}
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${TARVELO_PRIVATE_LIBDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          COMPONENT ${component} NAMELINK_SKIP)
endfunction()
