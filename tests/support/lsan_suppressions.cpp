// Leaks inside system libraries that the sanitizer build would otherwise report at exit:
// fontconfig keeps a block of its parsed configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
