# The Windows build (cmake/mingw-w64-x86_64.cmake): what it installs and the ZIP that cpack
# makes of it, zem-<version>-win64.zip, with zem.exe, zemtool.exe, the book beside them (where
# the engine finds it from any working directory) and the README. The project ships no licence
# file; the README says what the programs are and how to use them.
install(TARGETS zem zemtool RUNTIME DESTINATION .)
if(EXISTS ${CMAKE_SOURCE_DIR}/book/book_builder.cpp)
  install(FILES ${CMAKE_BINARY_DIR}/zem.DAT DESTINATION .)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)

# A tool's data file: beside the executables, in the build tree and in the ZIP.
function(zem_shared_file source)
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${CMAKE_BINARY_DIR}/${name} COPYONLY)
  install(FILES ${source} DESTINATION .)
endfunction()

set(CPACK_PACKAGE_NAME zem)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zem-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Xiangqi (Chinese chess) engine speaking the UCCI and UCI protocols")
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
# The files stand at the top of a folder named like the ZIP.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

# The Linux build's end-to-end tests drive this zem.exe through Wine (tests/windows/): this
# script stands in for the engine binary, in the build directory beside zem.exe and its book.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zem-under-wine
     CONTENT "#!/bin/sh\nexec '${CMAKE_SOURCE_DIR}/cmake/run-under-wine.sh' '$<TARGET_FILE:zem>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zemtool-under-wine
     CONTENT "#!/bin/sh\nexec '${CMAKE_SOURCE_DIR}/cmake/run-under-wine.sh' '$<TARGET_FILE:zemtool>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
