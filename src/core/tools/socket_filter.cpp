/*
 * Builds a seccomp BPF program for a confined tool and hands it over as a sealed in-memory file.
 * The program refuses io_uring_setup, calls of a foreign ABI, and socket() for any family other
 * than IPv4, IPv6, netlink and, when asked, Unix; it allows every other call. program() emits the
 * checks through Assembler, which records each conditional jump with symbolic targets and turns
 * them into relative offsets in finish(), then appends the three return instructions. descriptor()
 * writes the program into a memfd, rewinds it and seals it; the caller owns the returned
 * descriptor.
 */
#include "core/tools/socket_filter.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace sorvane {
namespace {

// The audit architecture of this build; system calls of any other ABI are refused.
#if defined(__x86_64__)
constexpr std::uint32_t nativeArchitecture = AUDIT_ARCH_X86_64;
// An x32 call carries this bit in its number, so program() refuses every number at or above it.
constexpr std::uint32_t foreignCallBit = 0x40000000; // __X32_SYSCALL_BIT: x32 calls share the arch
#elif defined(__aarch64__)
constexpr std::uint32_t nativeArchitecture = AUDIT_ARCH_AARCH64;
constexpr std::uint32_t foreignCallBit = 0; // none
#else
#error "socket_filter.cpp: add the audit architecture of this CPU"
#endif

constexpr std::uint32_t offsetArchitecture = offsetof(seccomp_data, arch);
constexpr std::uint32_t offsetNumber = offsetof(seccomp_data, nr);
// socket()'s first argument is an int: the low 32 bits of args[0].
constexpr std::uint32_t offsetFamily =
    offsetof(seccomp_data, args) + (std::endian::native == std::endian::little ? 0 : 4);

constexpr std::uint32_t allowCall = SECCOMP_RET_ALLOW;
// A refused socket family fails with EACCES, while every other refusal gives ENOSYS.
constexpr std::uint32_t refuseFamily = SECCOMP_RET_ERRNO | SocketFilter::refusedFamilyError;
constexpr std::uint32_t refuseCall = SECCOMP_RET_ERRNO | ENOSYS;

static_assert(SocketFilter::refusedFamilyError == EACCES);

// A straight-line program whose conditional jumps go to one of three returns at its end.
class Assembler {
public:
    // next continues with the following instruction; the other three name the returns that
    // finish() appends.
    enum Target { next, allow, refuseFamilyTarget, refuseCallTarget };

    void load(std::uint32_t offset)
    {
        code_.push_back(sock_filter{static_cast<std::uint16_t>(BPF_LD | BPF_W | BPF_ABS), 0, 0, offset});
    }
    void jumpIfEqual(std::uint32_t value, Target whenEqual, Target otherwise)
    {
        jump(BPF_JEQ, value, whenEqual, otherwise);
    }
    void jumpIfAtLeast(std::uint32_t value, Target whenAtLeast, Target otherwise)
    {
        jump(BPF_JGE, value, whenAtLeast, otherwise);
    }

    std::vector<sock_filter> finish()
    {
        // The returns, in Target order after the code: refuseFamily, refuseCall, allow.
        const std::size_t end = code_.size();
        // For example, on x86_64 without Unix sockets the checks fill indexes 0 to 9, so
        // refuseFamily is at 10, refuseCall at 11 and allow at 12.
        const auto indexOf = [end](Target target) -> std::size_t {
            switch (target) {
            case refuseFamilyTarget:
                return end;
            case refuseCallTarget:
                return end + 1;
            case allow:
                return end + 2;
            case next:
                break;
            }
            // Only reached for next, which the loop below resolves itself as at + 1.
            return 0;
        };
        for (const auto& [at, whenTrue, whenFalse] : jumps_) {
            code_[at].jt = offset(at, whenTrue == next ? at + 1 : indexOf(whenTrue));
            code_[at].jf = offset(at, whenFalse == next ? at + 1 : indexOf(whenFalse));
        }
        // refuseFamily comes directly after the last check, so a check whose false branch is next
        // falls into it; an unmatched socket family is refused this way.
        code_.push_back(sock_filter{static_cast<std::uint16_t>(BPF_RET | BPF_K), 0, 0, refuseFamily});
        code_.push_back(sock_filter{static_cast<std::uint16_t>(BPF_RET | BPF_K), 0, 0, refuseCall});
        code_.push_back(sock_filter{static_cast<std::uint16_t>(BPF_RET | BPF_K), 0, 0, allowCall});
        return code_;
    }

private:
    struct Jump {
        std::size_t at;
        Target whenTrue;
        Target whenFalse;
    };

    void jump(std::uint16_t condition, std::uint32_t value, Target whenTrue, Target whenFalse)
    {
        // The index is taken before the push, so at is the jump's own index.
        jumps_.push_back(Jump{code_.size(), whenTrue, whenFalse});
        code_.push_back(sock_filter{static_cast<std::uint16_t>(BPF_JMP | condition | BPF_K), 0, 0, value});
    }

    static std::uint8_t offset(std::size_t from, std::size_t to)
    {
        // BPF counts a jump from the instruction after it, so a jump at index 1 to index 11 stores
        // 9.
        return static_cast<std::uint8_t>(to - from - 1); // the programs here are far shorter than 256
    }

    std::vector<sock_filter> code_;
    std::vector<Jump> jumps_;
};

} // namespace

std::vector<sock_filter> SocketFilter::program(bool allowUnixSockets)
{
    Assembler a;
    a.load(offsetArchitecture);
    // A call of another ABI is refused before its number is read, because its numbers mean other
    // calls.
    a.jumpIfEqual(nativeArchitecture, Assembler::next, Assembler::refuseCallTarget);
    a.load(offsetNumber);
    if (foreignCallBit != 0)
        a.jumpIfAtLeast(foreignCallBit, Assembler::refuseCallTarget, Assembler::next);
    a.jumpIfEqual(SYS_io_uring_setup, Assembler::refuseCallTarget, Assembler::next);
    // Every call other than socket is allowed here, and only socket's family is examined further.
    a.jumpIfEqual(SYS_socket, Assembler::next, Assembler::allow);
    a.load(offsetFamily);
    a.jumpIfEqual(AF_INET, Assembler::allow, Assembler::next);
    a.jumpIfEqual(AF_INET6, Assembler::allow, Assembler::next);
    a.jumpIfEqual(AF_NETLINK, Assembler::allow, Assembler::next);
    if (allowUnixSockets)
        a.jumpIfEqual(AF_UNIX, Assembler::allow, Assembler::next);
    // falls through to refuseFamily
    return a.finish();
}

int SocketFilter::descriptor(bool allowUnixSockets)
{
    const auto code = program(allowUnixSockets);
    // The descriptor is closed on exec, and sealing is enabled so that its content can be frozen
    // below.
    const int fd = ::memfd_create("sorvane-socket-filter", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "socket filter");
    const auto size = code.size() * sizeof(sock_filter);
    const auto* bytes = reinterpret_cast<const char*>(code.data());
    std::size_t written = 0;
    // Retries after EINTR and continues after short writes; on any other failure the descriptor is
    // closed before the throw, so it does not leak.
    while (written < size) {
        const ssize_t count = ::write(fd, bytes + written, size - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "socket filter");
        }
        written += static_cast<std::size_t>(count);
    }
    // Rewinds so a reader starts at the first instruction, then seals the file so its content,
    // size and seals can no longer change.
    if (::lseek(fd, 0, SEEK_SET) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "socket filter");
    }
    return fd;
}

} // namespace sorvane
