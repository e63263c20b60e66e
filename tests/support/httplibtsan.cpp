// Test programs that run the HTTP server library in-process under
// ThreadSanitizer: the library comes prebuilt without instrumentation, so
// its own threads' accesses (seen only through the memcmp and memcpy
// interceptors) are reported without the synchronisation that orders them.
// Reports whose accesses lie in that library are set aside; the engine's
// code stays fully checked.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libcpp-httplib.so\n"
           "race:libcpp-httplib.so\n";
}
#endif
