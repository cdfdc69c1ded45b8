# Test code (test executables and the libraries only tests link) is built the
# same way in every build tree: without sanitizer instrumentation, at -O0, and
# with one shared precompiled header. Its objects are then identical in the
# plain and the sanitizer tree, so the compile cache builds them once; the
# sanitizers still check the system's own code that the tests drive, and their
# run-time (allocator, leak check) covers the whole process.
set(SCENARA_TEST_PCH_HEADERS
  <gtest/gtest.h> <nlohmann/json.hpp>
  <algorithm> <atomic> <chrono> <condition_variable> <cstring> <fstream> <functional>
  <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>)

function(scenara_mark_test_code target)
  # Executables and libraries of test code alike compile with -fPIC (which Qt
  # asks for), so that they share one precompiled header.
  set_target_properties(${target} PROPERTIES
    SCENARA_TEST_CODE ON
    POSITION_INDEPENDENT_CODE OFF)
  # Test files instantiate the same GoogleTest and JSON templates over and
  # over; compiled together they do it once per batch.
  if(SCENARA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  # A header that cannot be used (flags or definitions differ) is an error, not a silent slow path.
  target_compile_options(${target} PRIVATE -fPIC $<$<COMPILE_LANGUAGE:CXX>:-O0 -Werror=invalid-pch>)
  if(SCENARA_UNITY_TESTS)
    # A file of a batch is included, and gcc then takes test fixtures in
    # anonymous namespaces for header types.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  target_link_libraries(${target} PRIVATE GTest::gtest Threads::Threads)
  if(NOT SCENARA_TSAN AND NOT target STREQUAL scenara_test_pch)
    target_precompile_headers(${target} REUSE_FROM scenara_test_pch)
    # The shared header is C++; C sources of test code compile without it.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
endfunction()

# The holder of the shared precompiled header.
function(scenara_define_test_pch)
  set(src ${PROJECT_BINARY_DIR}/scenara_test_pch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// holds the test code's precompiled header\n")
  add_library(scenara_test_pch STATIC ${src})
  target_link_libraries(scenara_test_pch PRIVATE nlohmann_json::nlohmann_json)
  scenara_mark_test_code(scenara_test_pch)
  if(NOT SCENARA_TSAN)
    target_precompile_headers(scenara_test_pch PRIVATE ${SCENARA_TEST_PCH_HEADERS})
    # The sum the compile cache hashes in place of the header (CCACHE_PCH_EXTSUM).
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/scenara_test_pch.dir)
    add_custom_command(OUTPUT ${dir}/cmake_pch.hxx.gch.sum
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/pch-sum.sh ${CMAKE_CXX_COMPILER} ${dir}/cmake_pch.hxx
              ${dir}/cmake_pch.hxx.gch.sum ${dir}/cmake_pch.hxx.gch.sum.d
      DEPENDS ${PROJECT_SOURCE_DIR}/cmake/pch-sum.sh
      DEPFILE ${dir}/cmake_pch.hxx.gch.sum.d
      COMMENT "Sum of the test code's precompiled header")
    target_sources(scenara_test_pch PRIVATE ${dir}/cmake_pch.hxx.gch.sum)
  endif()
endfunction()

# scenara_add_test_library(<name> SOURCES <files...> [LIBS <libs...>])
# A static library that only tests link (fixtures, test peers). LIBS are public.
function(scenara_add_test_library name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${T_SOURCES})
  scenara_mark_test_code(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(T_LIBS)
    target_link_libraries(${name} PUBLIC ${T_LIBS})
  endif()
endfunction()

# scenara_add_test(<name> SOURCES <files...> [LIBS <libs...>] [ISOLATED])
# One GoogleTest executable. CTest runs it one test suite per process (see
# ScenaraSuiteTests.cmake), so a suite's fixture starts once for all its cases;
# ISOLATED runs every case in a process of its own, for executables whose cases
# leave process-wide state behind. Cases whose name holds "RealTime" assert a
# wall-clock margin; they run apart and carry the label "realtime", so that a
# pass can pick them (or leave them) by label.
# Every test finds the trees through SCENARA_BINARY_DIR (the build tree's
# CMakeCache.txt names the source tree; tests/fixtures/testpaths.h), never
# through paths compiled in. A target's CROSSCOMPILING_EMULATOR, set before this
# call, launches its tests (the client's tests run under their display this way).
function(scenara_add_test name)
  cmake_parse_arguments(T "ISOLATED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  scenara_mark_test_code(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main scenara_testpaths)
  if(T_ISOLATED)
    set(props TIMEOUT 300 ENVIRONMENT "SCENARA_BINARY_DIR=${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
      TEST_FILTER "-*RealTime*"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      PROPERTIES ${props})
    gtest_discover_tests(${name}
      TEST_FILTER "*RealTime*"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      PROPERTIES ${props} LABELS realtime)
    return()
  endif()
  # At test time, before the tests run: list the executable's suites (again
  # whenever the executable is newer than the list) and register them.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(launcher "$<TARGET_PROPERTY:${name},CROSSCOMPILING_EMULATOR>")
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(NOT EXISTS [==[${ctest_file}]==] OR [==[$<TARGET_FILE:${name}>]==] IS_NEWER_THAN [==[${ctest_file}]==]
   OR [==[${PROJECT_SOURCE_DIR}/cmake/ScenaraSuiteTests.cmake]==] IS_NEWER_THAN [==[${ctest_file}]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/ScenaraSuiteTests.cmake]==])
  scenara_register_suites(EXE [==[$<TARGET_FILE:${name}>]==] DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    OUT [==[${ctest_file}]==] LAUNCHER \"${launcher}\"
    PROPERTIES TIMEOUT 900 ENVIRONMENT [==[SCENARA_BINARY_DIR=${PROJECT_BINARY_DIR}]==])
endif()
include([==[${ctest_file}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A shared library that exports only what its sources mark for export and
# binds its own symbols to itself, so that several libraries that each carry
# a copy of the platform library never bind to one another's copy.
# EXPORTS names a version script: then only the names it lists are exported.
function(scenara_add_deliverable_library name)
  cmake_parse_arguments(D "" "EXPORTS" "" ${ARGN})
  add_library(${name} SHARED ${D_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  if(D_EXPORTS)
    target_link_options(${name} PRIVATE -Wl,--version-script=${D_EXPORTS} -Wl,--no-undefined)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${D_EXPORTS})
  endif()
endfunction()
