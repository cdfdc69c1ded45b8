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
  # The plain tree of a CI run builds only the executables that may hold
  # real-time cases (see scenara_define_ci_targets); a case the scan misses is
  # caught when the suites are listed.
  set(realtime 0)
  foreach(src IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
    endif()
    if(EXISTS "${src}")
      file(STRINGS "${src}" hits REGEX "RealTime" LIMIT_COUNT 1)
      if(hits)
        set(realtime 1)
      endif()
    endif()
  endforeach()
  if(realtime OR T_ISOLATED)
    set_target_properties(${name} PROPERTIES SCENARA_REALTIME_TESTS ON)
  endif()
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
"if(NOT EXISTS [==[$<TARGET_FILE:${name}>]==])
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
  return()
endif()
if(NOT EXISTS [==[${ctest_file}]==] OR [==[$<TARGET_FILE:${name}>]==] IS_NEWER_THAN [==[${ctest_file}]==]
   OR [==[${PROJECT_SOURCE_DIR}/cmake/ScenaraSuiteTests.cmake]==] IS_NEWER_THAN [==[${ctest_file}]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/ScenaraSuiteTests.cmake]==])
  scenara_register_suites(EXE [==[$<TARGET_FILE:${name}>]==] DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    OUT [==[${ctest_file}]==] LAUNCHER \"${launcher}\" REALTIME_FOUND ${realtime}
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

# The system's own code compiles in batches too (SCENARA_UNITY), as test code
# does: most of a file's compile time goes to the headers it shares with its
# neighbours (Qt, the platform, the standard library). A batch holds up to
# eight files of one folder, in name order, so that a file added to a target
# changes the batches of its own folder only, and names at file scope need to
# differ only within a folder. A file that defines or undefines a macro
# compiles alone, so that the macro cannot reach the next file of its batch;
# so do generated files and the files named to scenara_compile_alone. A target
# that sets UNITY_BUILD itself keeps its choice. Run once, at the end of the
# top-level list file.

# scenara_compile_alone(<files...>): files of the system's own code that keep
# out of the batches, because a name at their file scope (an anonymous
# namespace's too) repeats one of a neighbour's in the same folder.
function(scenara_compile_alone)
  foreach(src IN LISTS ARGN)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY SCENARA_COMPILE_ALONE "${path}")
  endforeach()
endfunction()

function(scenara_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    scenara_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(scenara_batch_system_code)
  if(NOT SCENARA_UNITY)
    return()
  endif()
  get_property(named_alone GLOBAL PROPERTY SCENARA_COMPILE_ALONE)
  scenara_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(test_code ${target} SCENARA_TEST_CODE)
    get_property(chosen TARGET ${target} PROPERTY UNITY_BUILD SET)
    if(test_code OR chosen OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(paths "")
    foreach(src IN LISTS sources)
      if(NOT src MATCHES "\\.(c|cc|cpp|cxx)$")
        continue()
      endif()
      get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${dir}")
      set(defines "")
      if(EXISTS "${path}" AND NOT "${path}" IN_LIST named_alone)
        file(STRINGS "${path}" defines REGEX "^[ \t]*#[ \t]*(define|undef)[ \t]" LIMIT_COUNT 1)
        if(NOT defines)
          list(APPEND paths "${path}")
        endif()
      endif()
    endforeach()
    list(SORT paths)
    set(folder "")
    set(count 0)
    set(batch 0)
    foreach(path IN LISTS paths)
      get_filename_component(here "${path}" DIRECTORY)
      if(NOT here STREQUAL folder OR count EQUAL 8)
        if(NOT here STREQUAL folder)
          set(folder "${here}")
          file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${here}")
          string(MAKE_C_IDENTIFIER "${rel}" group_base)
          set(batch 0)
        else()
          math(EXPR batch "${batch} + 1")
        endif()
        set(count 0)
      endif()
      math(EXPR count "${count} + 1")
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${group_base}_${batch}")
    endforeach()
    if(paths)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      # A file of a batch is included, and gcc then takes types in anonymous
      # namespaces for header types.
      target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
    endif()
  endforeach()
endfunction()

# ci_plain: what the plain tree of a CI run builds when the sanitizer tree runs
# the tests: the deliverables and every other target of the system's own code
# (tools, benchmarks), and the test executables that may hold real-time cases.
# The sanitizer tree builds and runs all the others. Run once, at the end of
# the top-level list file.
function(scenara_define_ci_targets)
  scenara_targets_below(${PROJECT_SOURCE_DIR} targets)
  add_custom_target(ci_plain)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(test_code ${target} SCENARA_TEST_CODE)
    get_target_property(realtime ${target} SCENARA_REALTIME_TESTS)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(excluded OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    if(NOT test_code OR realtime)
      add_dependencies(ci_plain ${target})
    endif()
  endforeach()
endfunction()
