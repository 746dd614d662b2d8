# Installation (cmake --install) and the Debian package (cpack -G DEB). The engine finds its files
# relative to its own path: beside it in the build tree, in ../share/zem when installed, so the
# layout below is the one it looks in.
include(GNUInstallDirs)

set(ZEM_SHARED_DIR ${CMAKE_INSTALL_DATADIR}/zem)
file(RELATIVE_PATH zem_shared_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/zem)
if(NOT zem_shared_from_bin STREQUAL "../share/zem")
  message(WARNING "zem looks for its shipped files in ../share/zem beside its bin directory, "
                  "but they install to ${CMAKE_INSTALL_FULL_DATADIR}/zem")
endif()

install(TARGETS zem zemtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/book/book_builder.cpp)
  install(FILES ${CMAKE_BINARY_DIR}/zem.DAT DESTINATION ${ZEM_SHARED_DIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A file that ships with the programs (a data file a tool reads): copied beside the executables
# in the build tree and installed to share/zem, the two places FindSharedFile looks.
function(zem_shared_file source)
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${CMAKE_BINARY_DIR}/${name} COPYONLY)
  install(FILES ${source} DESTINATION ${ZEM_SHARED_DIR})
endfunction()

set(CPACK_PACKAGE_NAME zem)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZEM developers (zem)")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Xiangqi (Chinese chess) engine speaking the UCCI protocol")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; this is the body below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ZEM plays Xiangqi for a graphical front end, which starts it and talks
to it over the UCCI protocol on its standard input and output. It comes
with its opening book and the zemtool helper (perft, evaluation, bench,
book building).")
find_program(ZEM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-shlibdeps the package names the C and C++ runtimes the binaries link.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
find_program(ZEM_DPKG_DEB dpkg-deb)
set(CPACK_GENERATOR TGZ)
if(ZEM_DPKG_DEB)
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
