// Qt is not built with ThreadSanitizer: the copies it makes of a queued
// signal's arguments on the sending thread, and the locks that hand them to
// the GUI thread, are invisible to it and look like races. Accesses from our
// own (instrumented) code stay checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char *__tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif
