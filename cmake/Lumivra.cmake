# Helpers shared by every folder's CMakeLists.txt.

# lv_library(<target> [DEPS <targets>...] [PRIVATE_DEPS <targets>...]
#            [SOURCES <extra files>...])
# One static library per folder, made of the folder's own *.cpp files. A folder
# that has no sources yet becomes an interface target, so dependants link the
# same way before and after it is filled. PRIVATE_DEPS are linked into every
# program that uses the library, but their headers stay the library's own.
function(lv_library target)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${A_SOURCES})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}
                               ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})
    if(TARGET lv_qt_boundary)
      add_dependencies(${target} lv_qt_boundary)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}
                               ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${A_DEPS} Threads::Threads)
  endif()
endfunction()

# lv_test_folder(<label> LIBS <targets>... [OWN_MAIN])
# All *_test.cpp files of the calling folder become one test program, each test
# case a CTest test labelled <label>, so `ctest -L <label>` runs one subsystem.
# Helper sources (*.cpp that are not *_test.cpp) are compiled into the program too.
function(lv_test_folder label)
  cmake_parse_arguments(A "OWN_MAIN;OPTIMIZED" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe test_${label})
  add_executable(${exe} ${srcs})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # Under a sanitizer most of the build's time goes into optimizing the
  # test programs' own code, which only drives the code under test: it is
  # built unoptimized, with line tables for the reports' stacks. The code
  # under test keeps the build's flags, and so does the code of a folder
  # named OPTIMIZED, whose tests compute their own references (transforms,
  # filters, signals of the standards) and spend their time in them.
  if((LV_SANITIZE OR LV_THREAD_SANITIZE) AND NOT A_OPTIMIZED)
    target_compile_options(${exe} PRIVATE -O0 -g1)
  endif()
  # Unoptimized, a test file's compile is mostly the parse of GoogleTest and
  # the standard headers every test file shares: parsed once a program.
  target_precompile_headers(${exe} PRIVATE
      <gtest/gtest.h> <algorithm> <atomic> <chrono> <climits> <cmath> <cstdint>
      <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional> <limits>
      <map> <memory> <mutex> <optional> <random> <set> <sstream> <string>
      <thread> <utility> <vector>)
  if(A_OWN_MAIN)
    target_link_libraries(${exe} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${exe} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # Tests that look at real windows start their X server through the
  # project's own xvfb-run, named by its place in the source tree: whatever
  # the PATH of the one who runs ctest, never the system's one, which lacks
  # --window-manager and can miss the server's start on a busy machine.
  target_compile_definitions(${exe} PRIVATE
      LV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LV_BINARY_DIR="${PROJECT_BINARY_DIR}"
      LV_XVFB_RUN="${PROJECT_SOURCE_DIR}/scripts/xvfb/xvfb-run")
  gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS ${label}
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# lv_qt_boundary(): a build step that fails when a file outside platform/ (and
# the platform's own tests) includes a Qt header, directly or through one of
# the platform headers that include Qt. Qt is linked privately to the platform
# library, so such a source file would not compile anyway; the step also
# catches headers that nothing compiles yet. Every library waits for it.
function(lv_qt_boundary)
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/*.h ${PROJECT_SOURCE_DIR}/*.hpp ${PROJECT_SOURCE_DIR}/*.cpp)
  list(FILTER checked EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/(build[^/]*|platform|tests/platform)/")
  file(GLOB platform_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
  set(stamp ${PROJECT_BINARY_DIR}/lv_qt_boundary.stamp)
  add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckQtBoundary.cmake
      DEPENDS ${checked} ${platform_headers} ${PROJECT_SOURCE_DIR}/cmake/CheckQtBoundary.cmake
      COMMENT "Checking that only platform/ includes Qt"
      VERBATIM)
  add_custom_target(lv_qt_boundary ALL DEPENDS ${stamp})
endfunction()
