# Included from player/core: the device proxy's data input (timestamp
# converters, media type classes, the file streams' media types, the input
# operations and their stages), its play control, audio mixer and file side.
target_sources(rendix_core PRIVATE
  proxy/vxtsconv.cpp
  proxy/vxmediatype.cpp
  proxy/vxfilestream.cpp
  proxy/vxproxyinput.cpp
  proxy/vxproxyinputstages.cpp
  proxy/vxproxydecode.cpp
  proxy/vxproxymixer.cpp
  proxy/vxproxycapture.cpp
  proxy/vxproxyaudio.cpp
  proxy/vxproxyfile.cpp
  proxy/vxfilerelease.cpp
  proxy/vxfilerecord.cpp
  proxy/vxproxyrecord.cpp
  proxy/vxvideoreenc.cpp)
# The audio output fills the audio processing library's records.
target_include_directories(rendix_core PRIVATE ${PROJECT_SOURCE_DIR}/outside/vxaudprocv2/include)
scenara_add_test(rendix_proxyinput_tests
  SOURCES proxy/tests/test_vxtsconv.cpp proxy/tests/test_vxmediatype.cpp proxy/tests/test_vxfilestream.cpp
    proxy/tests/test_vxproxyinput.cpp proxy/tests/test_vxproxydecode.cpp proxy/tests/test_vxproxyfilectl.cpp
    proxy/tests/test_vxproxydisplay.cpp proxy/tests/test_vxproxyaudio.cpp
  LIBS rendix_static)
target_include_directories(rendix_proxyinput_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/util/tests
  ${CMAKE_CURRENT_SOURCE_DIR}/vava/tests)

# A whole program stream through a port on the real decode module, and its
# snapshots, against ffmpeg.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RDX_PROXY_TEST_AV REQUIRED IMPORTED_TARGET libavutil)
scenara_add_test(rendix_proxystream_tests
  SOURCES proxy/tests/test_vxproxy_stream.cpp proxy/tests/test_vxproxy_snap.cpp proxy/tests/test_vxproxy_statis.cpp
  LIBS rendix_static ulx_internal PkgConfig::RDX_PROXY_TEST_AV ${CMAKE_DL_LIBS})
add_dependencies(rendix_proxystream_tests vxcodec vximg)
target_include_directories(rendix_proxystream_tests PRIVATE ${PROJECT_SOURCE_DIR}/player/video/decode/tests)

# The same on a port that shows the stream in a window on an X server of its own.
find_package(X11 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-xvfb -s "-screen 0 1920x1080x24")
scenara_add_test(rendix_proxywindow_x11_tests
  SOURCES proxy/tests/test_vxproxy_window.cpp
  LIBS rendix_static ulx_internal PkgConfig::RDX_PROXY_TEST_AV X11::X11 ${CMAKE_DL_LIBS})
unset(CMAKE_CROSSCOMPILING_EMULATOR)
add_dependencies(rendix_proxywindow_x11_tests vxcodec)
target_include_directories(rendix_proxywindow_x11_tests PRIVATE ${PROJECT_SOURCE_DIR}/player/video/decode/tests)

# Fisheye correction on a port that decodes a stream, its views in windows of
# their own: four at full size, or the picture at full size and three views
# below it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-xvfb -s "-screen 0 1920x1300x24")
scenara_add_test(rendix_proxyfisheye_x11_tests
  SOURCES proxy/tests/test_vxproxy_fisheye_x11.cpp
  LIBS rendix_static ulx_internal PkgConfig::RDX_PROXY_TEST_AV X11::X11 ${CMAKE_DL_LIBS})
unset(CMAKE_CROSSCOMPILING_EMULATOR)
add_dependencies(rendix_proxyfisheye_x11_tests vxcodec fisheye)

# Sound of ports of the started engine into ALSA's file plug-ins, sox and
# ffmpeg the reference.
scenara_add_test(rendix_proxysound_tests
  SOURCES proxy/tests/test_vxproxy_sound.cpp
  LIBS rendix_static ulx_internal ${CMAKE_DL_LIBS})
target_include_directories(rendix_proxysound_tests PRIVATE ${PROJECT_SOURCE_DIR}/port/tests
  ${PROJECT_SOURCE_DIR}/player/audio/play/tests ${CMAKE_CURRENT_SOURCE_DIR}/util/tests)
add_dependencies(rendix_proxysound_tests vxaudcodec vxaudprocv2)
# Beside the codec and processing libraries, which the engine loads from its own folder.
set_target_properties(rendix_proxysound_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:vxaudcodec>)

# Capture of ports of the started engine from ALSA's file plug-in, sox and
# ffmpeg the reference.
scenara_add_test(rendix_proxycapture_tests
  SOURCES proxy/tests/test_vxproxy_capture.cpp
  LIBS rendix_static ulx_internal ${CMAKE_DL_LIBS})
target_include_directories(rendix_proxycapture_tests PRIVATE ${PROJECT_SOURCE_DIR}/port/tests
  ${PROJECT_SOURCE_DIR}/outside/vxaudcodec/tests ${CMAKE_CURRENT_SOURCE_DIR}/api/tests)
add_dependencies(rendix_proxycapture_tests vxaudcodec vxaudprocv2)
set_target_properties(rendix_proxycapture_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:vxaudcodec>)

# Recording files through ports of the started engine, against ffmpeg and
# ffprobe, beside the codec libraries the engine loads from its own folder.
scenara_add_test(rendix_fileplay_tests
  SOURCES proxy/tests/test_vxproxy_fileplay.cpp
  LIBS rendix_static ulx_internal PkgConfig::RDX_PROXY_TEST_AV ${CMAKE_DL_LIBS})
target_include_directories(rendix_fileplay_tests PRIVATE ${PROJECT_SOURCE_DIR}/port/tests)
add_dependencies(rendix_fileplay_tests vxcodec vxaudcodec vxaudprocv2)
set_target_properties(rendix_fileplay_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:vxaudcodec>)

# Local recordings of ports of the started engine, read back by ffprobe,
# ffmpeg and the engine's own reader.
scenara_add_test(rendix_record_tests
  SOURCES proxy/tests/test_vxproxy_record.cpp
  LIBS rendix_static ulx_internal PkgConfig::RDX_PROXY_TEST_AV ${CMAKE_DL_LIBS})
target_include_directories(rendix_record_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/util/tests)
add_dependencies(rendix_record_tests vxcodec vxaudcodec vxaudprocv2)
set_target_properties(rendix_record_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:vxaudcodec>)

# Re-encoding of ports of the started engine, read back by ffprobe and ffmpeg.
scenara_add_test(rendix_reencode_tests
  SOURCES proxy/tests/test_vxproxy_reencode.cpp
  LIBS rendix_static ulx_internal PkgConfig::RDX_PROXY_TEST_AV ${CMAKE_DL_LIBS})
add_dependencies(rendix_reencode_tests vxcodec vxaudcodec vxaudprocv2)
set_target_properties(rendix_reencode_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:vxaudcodec>)
