// Sanitizer settings built into every program of a sanitizer build (the test programs and the
// dossier and dossier-cli processes that tests start), whoever starts them.
extern "C" const char* __lsan_default_suppressions()
{
    // Leaks inside system libraries that the program cannot free.
    // OpenSSL keeps per-thread state of the pool threads that hash while packing; a thread still
    // running at exit leaves it behind.
    return "leak:libcrypto\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libX11\n"
           "leak:libxcb\n";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
