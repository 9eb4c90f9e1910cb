# The Lua API of graphics, sound, network and HTTP, driven by the scripts under scripts/ against an
# offscreen GL context, servers the tests start on 127.0.0.1 and OpenAL Soft's null output.
velmora_test(framework_luaapi_io_tests
  SOURCES
    GraphicsBindingsTest.cpp
    HttpBindingsTest.cpp
    NetworkBindingsTest.cpp
    SoundBindingsTest.cpp
  DEPS framework_luaapi framework_app framework_window_x11egl framework_graphics_es gl_test_support font_test_support sound_test_support image_test_support loopback_test_support
)
target_compile_definitions(framework_luaapi_io_tests PRIVATE
  VELMORA_LUAAPI_SCRIPTS="${CMAKE_CURRENT_SOURCE_DIR}/scripts")
