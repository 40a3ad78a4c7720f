// What LeakSanitizer (in the sanitizer builds) is not to report: memory that libraries keep
// for the life of the process and never free. Linked into the tavix program and every test.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    // fontconfig's caches, behind Qt's fonts.
    return "leak:libfontconfig.so\n";
}
#endif
