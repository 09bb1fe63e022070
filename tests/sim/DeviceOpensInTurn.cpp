// umockdev's preload (0.17) keeps the file descriptors of the device nodes and the netlink
// sockets it emulates in tables that two threads opening or closing them at the same moment can
// corrupt: one entry is lost, and the node's ioctls go to the plain file behind it (ENOTTY).
// Several simulated robots open their boot loaders and watch for devices from threads of their
// own at once, so every program that links the simulator takes these calls in turn. Defined in
// the executable, these functions come before the preload's, and hand each call on to it.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// Recursive: the preload's own calls may come back here.
pthread_mutex_t g_inTurn = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

// A child forked while another thread holds the lock would wait for ever at its first close,
// and cannot unlock a lock its parent's thread holds: it starts with a fresh one.
void FreshLockInChild() {
    pthread_mutexattr_t recursive;
    pthread_mutexattr_init(&recursive);
    pthread_mutexattr_settype(&recursive, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&g_inTurn, &recursive);
    pthread_mutexattr_destroy(&recursive);
}

class InTurn {
public:
    InTurn() { pthread_mutex_lock(&g_inTurn); }
    ~InTurn() { pthread_mutex_unlock(&g_inTurn); }
    InTurn(const InTurn&) = delete;
    InTurn& operator=(const InTurn&) = delete;
};

[[maybe_unused]] const int g_childLock = pthread_atfork([] { pthread_mutex_lock(&g_inTurn); }, [] { pthread_mutex_unlock(&g_inTurn); },
                                       FreshLockInChild);

// Descriptors of device nodes and netlink sockets, which the preload may have in its tables; used
// in turn.
std::vector<bool>& DeviceDescriptors() {
    static std::vector<bool> open;
    return open;
}

bool OnDeviceNode(const char* path) { return path && std::strncmp(path, "/dev/", 5) == 0; }

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Opened(int fd) {
    if (fd < 0) return fd;
    std::vector<bool>& open = DeviceDescriptors();
    if (static_cast<size_t>(fd) >= open.size()) open.resize(fd + 1);
    open[fd] = true;
    return fd;
}

mode_t ModeOf(int flags, va_list& arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    if (!OnDeviceNode(path)) return next(path, flags, mode);
    const InTurn hold;
    return Opened(next(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    if (!OnDeviceNode(path)) return next(path, flags, mode);
    const InTurn hold;
    return Opened(next(path, flags, mode));
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    if (!OnDeviceNode(path)) return next(directory, path, flags, mode);
    const InTurn hold;
    return Opened(next(directory, path, flags, mode));
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    if (!OnDeviceNode(path)) return next(directory, path, flags, mode);
    const InTurn hold;
    return Opened(next(directory, path, flags, mode));
}

int __open_2(const char* path, int flags) {
    static const auto next = Next<int (*)(const char*, int)>("__open_2");
    if (!OnDeviceNode(path)) return next(path, flags);
    const InTurn hold;
    return Opened(next(path, flags));
}

int __open64_2(const char* path, int flags) {
    static const auto next = Next<int (*)(const char*, int)>("__open64_2");
    if (!OnDeviceNode(path)) return next(path, flags);
    const InTurn hold;
    return Opened(next(path, flags));
}

int socket(int domain, int type, int protocol) {
    static const auto next = Next<int (*)(int, int, int)>("socket");
    if (domain != AF_NETLINK) return next(domain, type, protocol);
    const InTurn hold;
    return Opened(next(domain, type, protocol));
}

int close(int fd) {
    static const auto next = Next<int (*)(int)>("close");
    {
        const InTurn hold;
        std::vector<bool>& open = DeviceDescriptors();
        if (fd >= 0 && static_cast<size_t>(fd) < open.size() && open[fd]) {
            open[fd] = false;
            return next(fd);
        }
    }
    return next(fd);
}

}  // extern "C"
