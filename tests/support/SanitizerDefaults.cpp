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
