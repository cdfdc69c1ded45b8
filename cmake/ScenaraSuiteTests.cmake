# Run by CTest (through a TEST_INCLUDE_FILES script) to register a GoogleTest
# executable's tests one CTest test per test suite: the suite's cases share one
# process, so a suite-scoped fixture (the demo recorder, a logged-in session)
# starts once per suite instead of once per case. Cases named "*RealTime*" run
# apart, as "<suite>.RealTime" with the label "realtime".
#
# scenara_register_suites(EXE <file> DIR <working dir> OUT <ctest file>
#                         [LAUNCHER <cmd...>] [REALTIME_FOUND <0|1>]
#                         [PROPERTIES <name value...>])
# REALTIME_FOUND 0 says that the configure step found no real-time case in the
# executable's sources; the plain tree of a CI run then does not build it, so
# real-time cases found here after all register a failing test instead of
# going unrun.
function(scenara_register_suites)
  cmake_parse_arguments(S "" "EXE;DIR;OUT;REALTIME_FOUND" "LAUNCHER;PROPERTIES" ${ARGN})
  execute_process(COMMAND ${S_LAUNCHER} "${S_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${S_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
  get_filename_component(exe_name "${S_EXE}" NAME)
  if(NOT rc EQUAL 0)
    # A listing that fails is a failing test, never a silently empty one.
    file(WRITE "${S_OUT}" "add_test([==[${exe_name}.listing]==] sh -c [==[echo 'listing the tests failed (${rc})'; exit 1]==])\n")
    return()
  endif()
  # Comments ("  # GetParam() = ...") and list separators out before splitting into lines.
  string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(plain_${suite} 0)
      set(rt_${suite} 0)
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      if(CMAKE_MATCH_1 MATCHES "RealTime" OR suite MATCHES "RealTime")
        math(EXPR rt_${suite} "${rt_${suite}} + 1")
      else()
        math(EXPR plain_${suite} "${plain_${suite}} + 1")
      endif()
    endif()
  endforeach()

  set(launcher "")
  foreach(arg IN LISTS S_LAUNCHER)
    string(APPEND launcher " [==[${arg}]==]")
  endforeach()
  set(props "")
  foreach(arg IN LISTS S_PROPERTIES)
    string(APPEND props " [==[${arg}]==]")
  endforeach()
  set(script "")
  if(DEFINED S_REALTIME_FOUND AND NOT S_REALTIME_FOUND)
    foreach(suite IN LISTS suites)
      if(rt_${suite} GREATER 0)
        string(APPEND script "add_test([==[${exe_name}.RealTimeUnseen]==] sh -c [==[echo '${suite} has real-time cases, but no source file of ${exe_name} names \"RealTime\" where the configure step looks'; exit 1]==])\n")
        break()
      endif()
    endforeach()
  endif()
  foreach(suite IN LISTS suites)
    if(plain_${suite} GREATER 0)
      string(APPEND script
        "add_test([==[${suite}]==]${launcher} [==[${S_EXE}]==] [==[--gtest_filter=${suite}.*:-*RealTime*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${S_DIR}]==]${props})\n")
    endif()
    if(rt_${suite} GREATER 0)
      set(filter "${suite}.*RealTime*")
      if(suite MATCHES "RealTime")
        set(filter "${suite}.*")
      endif()
      string(APPEND script
        "add_test([==[${suite}.RealTime]==]${launcher} [==[${S_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${suite}.RealTime]==] PROPERTIES WORKING_DIRECTORY [==[${S_DIR}]==]${props} LABELS realtime)\n")
    endif()
  endforeach()
  file(WRITE "${S_OUT}" "${script}")
endfunction()
