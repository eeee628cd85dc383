// Jobs draw text with real fonts through fontconfig, whose configuration parser keeps a few
// blocks that it never frees; they are not ours to release.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
