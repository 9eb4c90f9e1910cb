// Compiled into every test program: what the leak checker must not count, so that a plain `ctest`
// reports the same as the test script.

extern "C" const char* __lsan_default_suppressions()
{
    return
        // glibc keeps the locale search path of LOCPATH for the life of the process.
        "leak:__argz_add_sep\n"
        // libvorbisenc loses its setup when it encodes more than two channels (only the test writer
        // encodes).
        "leak:vorbis_encode_setup_init\n"
        // Mesa's GL driver and its LLVM keep compiled shaders and caches for the life of the process.
        "leak:swrast_dri.so\n"
        "leak:libEGL_mesa.so\n"
        "leak:libglapi.so\n"
        "leak:libLLVM\n";
}

/// Test programs never unload a library. The suppressions above name a leak by the library that made
/// it, and a library unloaded before the exit-time check leaves only "<unknown module>" frames, which
/// nothing can match: Mesa's driver, unloaded when a GL display is terminated, keeps a few blocks
/// for the life of the process (on AMD processors, its cache-topology tables among them).
extern "C" int dlclose(void*)
{
    return 0;
}
