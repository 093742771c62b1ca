// Leaks on purpose, for sanitizer_reports.sh: "own" from a function of its
// own, "dbus" an object made inside the D-Bus library, as a session bus's
// connection leaves its buffers at exit.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Where each leaked pointer goes for a moment, so that no allocation is
// optimised away.
void* volatile sink;

// Kept out of line and named, so that the report must name it.
__attribute__((noinline)) void* lexorProbeOwnLeak()
{
    void* p = std::malloc(128);
    std::memset(p, 1, 128);
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "own") == 0) {
        sink = lexorProbeOwnLeak();
        sink = nullptr;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "dbus") == 0) {
        void* dbus = dlopen("libdbus-1.so.3", RTLD_NOW);
        if (!dbus) {
            std::fprintf(stderr, "libdbus-1.so.3 not found: %s\n", dlerror());
            return 3;
        }
        using NewMessage = void* (*)(int);
        auto newMessage = reinterpret_cast<NewMessage>(dlsym(dbus, "dbus_message_new"));
        if (!newMessage)
            return 3;
        sink = newMessage(1);
        sink = nullptr;
        return 0;
    }
    std::fprintf(stderr, "usage: %s own|dbus\n", argv[0]);
    return 2;
}
