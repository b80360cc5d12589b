// Preloaded into a tool that the tool runner starts before its input exists: the tool is held
// after the dynamic loader has mapped, relocated and initialised every library it needs, and
// before its main function runs, until the runner lets it go. The tool's start-up then overlaps
// the work that makes its input, while what it does with the input starts only once that is final.
//
// The runner passes one end of a socket pair as descriptor 5 and sets LD_PRELOAD for the tool
// alone. Here the variable is removed again, so the tool sees the environment it would have seen;
// "h" is written when the tool is held; a "g" read back lets it go on, and anything else (the
// runner closed its end, before or while the tool waits: it is no longer wanted) ends it at once,
// quietly, before its main function has run.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum { controlDescriptor = 5 };

typedef int (*MainFunction)(int, char**, char**);
typedef int (*StartFunction)(MainFunction, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

static int transfer(int (*operation)(int, void*, size_t), char* byte)
{
    for (;;) {
        const int result = operation(controlDescriptor, byte, 1);
        if (result < 0 && errno == EINTR)
            continue;
        return result;
    }
}

static int sendByte(int fd, void* byte, size_t size)
{
    return (int)send(fd, byte, size, MSG_NOSIGNAL);
}

static int receiveByte(int fd, void* byte, size_t size)
{
    return (int)recv(fd, byte, size, 0);
}

static void removeFromEnvironment(char** entries, const char* prefix)
{
    const size_t length = strlen(prefix);
    char** kept = entries;
    for (char** entry = entries; *entry != NULL; ++entry) {
        if (strncmp(*entry, prefix, length) != 0)
            *kept++ = *entry;
    }
    *kept = NULL;
}

// glibc calls this from the program's entry point, after every library has been loaded, relocated
// and initialised; it then runs the program's own initialisers and its main function.
int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*loaderFini)(void), void* stackEnd)
{
    void* found = dlsym(RTLD_NEXT, "__libc_start_main");
    if (found == NULL)
        _exit(127);
    StartFunction start;
    memcpy(&start, &found, sizeof start); // ISO C has no cast from an object to a function pointer
    // The variable goes from the environment as the libraries' initialisers may have copied it,
    // and from the one on the stack, which the program's main function is handed.
    unsetenv("LD_PRELOAD");
    removeFromEnvironment(&argv[argc + 1], "LD_PRELOAD=");
    // A runner that has gone, or closed its end before the tool got here, wants nothing more.
    char byte = 'h';
    if (transfer(sendByte, &byte) != 1 || transfer(receiveByte, &byte) != 1 || byte != 'g')
        _exit(0);
    close(controlDescriptor);
    return start(main, argc, argv, init, fini, loaderFini, stackEnd);
}
