# The test programs of the Windows build, run under Wine (label "windows"): every unit test that
# needs no Linux platform. A test source (or a test header it includes) that includes a POSIX
# header (or the match runner, built on Linux only) stays out; the end-to-end tests drive zem.exe from
# the Linux build instead (tests/windows/, through the same test code).

# GoogleTest built from Debian's sources (libgtest-dev) with the cross compiler.
set(ZEM_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources for the Windows build")
if(NOT EXISTS ${ZEM_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(STATUS "GoogleTest's sources not found in ${ZEM_GTEST_SOURCE_DIR} (libgtest-dev): "
                 "the Windows build has no test programs")
  return()
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZEM_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The match runner is built on Linux only, so a test that includes it stays out too.
set(zem_posix_include_pattern
    "#include[ \t]*<(unistd|fcntl|poll|spawn|termios|pty|dirent|pwd|dlfcn|pthread|sys/[a-z_]+)\\.h>|#include[ \t]*<csignal>|#include[ \t]*\"match/")

# Whether a file includes a POSIX header, or a test header that does (among those found so far).
set(zem_posix_test_headers)
function(zem_includes_posix out file)
  file(READ ${file} text)
  set(found OFF)
  if(text MATCHES "${zem_posix_include_pattern}")
    set(found ON)
  endif()
  foreach(header ${zem_posix_test_headers})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${header})
    string(FIND "${text}" "\"${name}\"" at)
    if(NOT at EQUAL -1)
      set(found ON)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The test headers that do, through up to three levels of test headers.
file(GLOB_RECURSE zem_test_headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
foreach(pass 1 2 3)
  foreach(header ${zem_test_headers})
    zem_includes_posix(posix ${header})
    if(posix)
      list(APPEND zem_posix_test_headers ${header})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES zem_posix_test_headers)
endforeach()

# One program per folder, as on Linux, run as one test each: Wine starts once per program.
function(zem_windows_tests name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  zem_platform_sources(sources ${sources})
  set(kept)
  foreach(source ${sources})
    zem_includes_posix(posix ${source})
    if(NOT posix)
      list(APPEND kept ${source})
    endif()
  endforeach()
  if(NOT kept)
    return()
  endif()
  add_executable(${name} ${kept})
  target_link_libraries(${name} PRIVATE ${ARGN} gtest gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZEM_BINARY="$<TARGET_FILE:zem>"
    ZEMTOOL_BINARY="$<TARGET_FILE:zemtool>"
    ZEM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${name} zem zemtool default_book)
  add_test(NAME windows_${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(windows_${name} PROPERTIES LABELS windows TIMEOUT 600)
endfunction()

zem_windows_tests(test_support support zem_support)
zem_windows_tests(test_board board zem_board)
zem_windows_tests(test_rules rules zem_rules)
zem_windows_tests(test_eval eval zem_eval)
zem_windows_tests(test_book book zem_book zem_search)
zem_windows_tests(test_search search zem_search)
zem_windows_tests(test_protocol protocol zem_protocol)
zem_windows_tests(test_tools tools zem_protocol)
