// Qt is not built with ThreadSanitizer: its own threads and locks are
// invisible to it, and its internal accesses would look like races. The
// program hands job messages to the GUI thread under locks of its own, so
// what crosses threads in our (instrumented) code stays checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char *__tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif
