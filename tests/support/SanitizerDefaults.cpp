// Compiled into every test program, and into the program itself when it is built for the tests: how
// the leak checker must run and what it must not count, so that a plain `ctest` reports the same as
// the test script.

/// The leak checker takes the bounds of each dynamic TLS block (the thread-local storage of a library
/// loaded at run time, such as Mesa's driver and its LLVM) from its hook on `__tls_get_addr`, and with
/// this C library it records some with garbage bounds: its exit-time tracer then crashed scanning them
/// ("Tracer caught signal 11"), after every test had passed, in one program or another depending on
/// the memory layout. Without the hook the blocks are still scanned: the C library allocates them on
/// the heap and lists them in the thread's block table, which the checker reaches from the thread.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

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
