// Loaded into corvalen-cli with LD_PRELOAD by a process test: refuses unnamed files (O_TMPFILE)
// as file systems without them do, so that a save writes a named temporary file throughout.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

// The mode argument, which open and openat take only when they may create a file.
mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t)
                                                                      : 0;
}

bool Refused(int flags) {
    if ((flags & O_TMPFILE) != O_TMPFILE) return false;
    errno = EOPNOTSUPP;
    return true;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    if (Refused(flags)) return -1;
    using Open = int (*)(const char*, int, ...);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    if (Refused(flags)) return -1;
    using OpenAt = int (*)(int, const char*, int, ...);
    static const OpenAt next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    return next(folder, path, flags, mode);
}
