// The leak checker of the platform's test program reads no thread-local
// storage. The print tests load the print system's libraries through the
// toolkit's print plugin, and the leak checker of this compiler's sanitizer
// runtime stops with a fatal error ("Tracer caught signal 11") on the
// thread-local blocks those libraries take in the program's surplus static
// storage, depending on where the program's own code lies. Without those
// blocks as roots, what the print system and the toolkit's event loop keep
// per thread (found only from there) looks lost: that much, and only that,
// is not reported. The heap is checked as everywhere else.

extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_cupsGlobals\n"
           "leak:g_malloc0\n";
}
