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

[[maybe_unused]] const int g_childLock =
    pthread_atfork([] { pthread_mutex_lock(&g_inTurn); }, [] { pthread_mutex_unlock(&g_inTurn); }, FreshLockInChild);

// Descriptors of device nodes and netlink sockets, which the preload may have in its tables; used
// in turn.
std::vector<bool>& DeviceDescriptors() {
    static std::vector<bool> open;
    return open;
}

bool OnDeviceNode(const char* path) { return path && std::strncmp(path, "/dev/", 5) == 0; }

// The next definition after the executable's: the preload's. A sanitizer's runtime in the
// executable has its own of some (ThreadSanitizer follows every descriptor): those come first.
template <typename Function>
Function Next(const char* name, Function sanitizers = nullptr) {
    return sanitizers ? sanitizers : reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Opened(int fd) {
    if (fd < 0) return fd;
    std::vector<bool>& open = DeviceDescriptors();
    if (static_cast<size_t>(fd) >= open.size()) open.resize(fd + 1);
    open[fd] = true;
    return fd;
}

// Runs open, in turn with the others when it makes a descriptor the preload keeps.
template <typename Open>
int InTurnWhen(bool kept, const Open& open) {
    if (!kept) return open();
    const InTurn hold;
    return Opened(open());
}

// The mode argument that follows the flags of open and openat when they create a file.
#define OKTU_MODE_AFTER(flags)                                                                        \
    va_list arguments;                                                                                \
    va_start(arguments, flags);                                                                       \
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0; \
    va_end(arguments)

}  // namespace

extern "C" {

int __interceptor_open(const char* path, int flags, ...) __attribute__((weak));
int __interceptor_open64(const char* path, int flags, ...) __attribute__((weak));
int __interceptor_socket(int domain, int type, int protocol) __attribute__((weak));
int __interceptor_close(int fd) __attribute__((weak));

using OpenCall = int (*)(const char*, int, ...);
using OpenAtCall = int (*)(int, const char*, int, ...);
using FortifiedOpenCall = int (*)(const char*, int);

int open(const char* path, int flags, ...) {
    OKTU_MODE_AFTER(flags);
    static const auto next = Next<OpenCall>("open", __interceptor_open);
    return InTurnWhen(OnDeviceNode(path), [&] { return next(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    OKTU_MODE_AFTER(flags);
    static const auto next = Next<OpenCall>("open64", __interceptor_open64);
    return InTurnWhen(OnDeviceNode(path), [&] { return next(path, flags, mode); });
}

int openat(int directory, const char* path, int flags, ...) {
    OKTU_MODE_AFTER(flags);
    static const auto next = Next<OpenAtCall>("openat");
    return InTurnWhen(OnDeviceNode(path), [&] { return next(directory, path, flags, mode); });
}

int openat64(int directory, const char* path, int flags, ...) {
    OKTU_MODE_AFTER(flags);
    static const auto next = Next<OpenAtCall>("openat64");
    return InTurnWhen(OnDeviceNode(path), [&] { return next(directory, path, flags, mode); });
}

int __open_2(const char* path, int flags) {
    static const auto next = Next<FortifiedOpenCall>("__open_2");
    return InTurnWhen(OnDeviceNode(path), [&] { return next(path, flags); });
}

int __open64_2(const char* path, int flags) {
    static const auto next = Next<FortifiedOpenCall>("__open64_2");
    return InTurnWhen(OnDeviceNode(path), [&] { return next(path, flags); });
}

int socket(int domain, int type, int protocol) {
    static const auto next = Next<int (*)(int, int, int)>("socket", __interceptor_socket);
    return InTurnWhen(domain == AF_NETLINK, [&] { return next(domain, type, protocol); });
}

int close(int fd) {
    static const auto next = Next<int (*)(int)>("close", __interceptor_close);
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
