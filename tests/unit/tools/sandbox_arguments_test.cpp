/*
 * Pins down the exact text that SandboxArguments builds to confine an external tool: a
 * write-limited profile string with escaped paths, a bubblewrap command line, the pipe folder
 * chosen for the office engine, and the tool's environment. The bubblewrap tests compare whole
 * argument vectors assembled from shared pieces, so the order of the binds matters. That order is
 * the system folders, then the readable paths, then the working folder read-only, then the
 * writable binds, then the confinement flags and the tool. request() gives every test the same
 * base, and each test changes one or two fields of it.
 */
#include "core/tools/sandbox_arguments.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// One escaping case: name labels the row, path is the input and escaped is the expected profile
// text.
struct EscapeRow {
    const char* name;
    std::string path;
    std::string escaped;
};

// ctest shows the row's name instead of its bytes.
void PrintTo(const EscapeRow& row, std::ostream* out)
{
    *out << row.name;
}

class EscapeProfileString : public testing::TestWithParam<EscapeRow> {};

// Each backslash becomes two and each quote gets one backslash in front. For example, a backslash
// followed by a quote (two characters) becomes four: two backslashes, then a backslash and the
// quote.
TEST_P(EscapeProfileString, EscapesBackslashesThenQuotes)
{
    EXPECT_EQ(SandboxArguments::escapeProfileString(GetParam().path), GetParam().escaped);
}

// The empty row checks that an empty path gives an empty string, and the plain row checks that
// non-ASCII bytes pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Rows, EscapeProfileString,
                         testing::Values(EscapeRow{"plain", "/Users/ana/Relatório.final", "/Users/ana/Relatório.final"},
                                         EscapeRow{"empty", "", ""}, EscapeRow{"quote", "/tmp/a\"b", "/tmp/a\\\"b"},
                                         EscapeRow{"backslash", "/tmp/a\\b", "/tmp/a\\\\b"},
                                         // The backslash that escapes a quote is not doubled again.
                                         EscapeRow{"backslashThenQuote", "/tmp/\\\"", "/tmp/\\\\\\\""},
                                         EscapeRow{"quoteThenBackslash", "/tmp/\"\\", "/tmp/\\\"\\\\"},
                                         EscapeRow{"twoQuotes", "\"\"", "\\\"\\\""}),
                         test::RowName());

TEST(SandboxProfile, AllowsWritesOnlyBelowTheRootAndToDevNull)
{
    // With no socket folder, the profile denies all network use and all writes, then adds one
    // allow rule for writes beneath the root and to /dev/null alone.
    EXPECT_EQ(SandboxArguments::profile("/work/job", std::nullopt),
              "(version 1)(allow default)(deny network*)(deny file-write*)(allow file-write* (subpath "
              "\"/work/job\") (literal \"/dev/null\"))");
}

TEST(SandboxProfile, EscapesTheRoot)
{
    // The root is escaped by the same rules as escapeProfileString before it is placed inside the
    // quotes.
    EXPECT_EQ(SandboxArguments::profile("/tmp/we\"ird\\root", std::nullopt),
              "(version 1)(allow default)(deny network*)(deny file-write*)(allow file-write* (subpath "
              "\"/tmp/we\\\"ird\\\\root\") (literal \"/dev/null\"))");
}

TEST(SandboxProfile, OfficeAddsLocalSocketsAndTheSocketFolder)
{
    // A socket folder appends two rules after the base profile: one for local unix sockets and one
    // for writes beneath that folder.
    EXPECT_EQ(SandboxArguments::profile("/work/job", std::filesystem::path("/tmp/sv-1A2B3C4D")),
              "(version 1)(allow default)(deny network*)(deny file-write*)(allow file-write* (subpath "
              "\"/work/job\") (literal \"/dev/null\"))(allow network* (local unix-socket))(allow file-write* "
              "(subpath \"/tmp/sv-1A2B3C4D\"))");
}

// This is the shared base request. Descriptors 3 and 4 show up as --json-status-fd 3 and --seccomp
// 4 in confinedTool, and the working directory is the same as the writable root.
SandboxRequest request()
{
    SandboxRequest r;
    r.sandboxProgram = "/usr/bin/bwrap";
    r.tool = "/usr/bin/ffmpeg";
    r.toolArguments = {"-i", "in put.mov", "out.mp4"};
    r.workingDirectory = "/work/job";
    r.writableRoot = std::filesystem::path("/work/job");
    r.statusDescriptor = 3;
    r.filterDescriptor = 4;
    return r;
}

using Argv = std::vector<std::string>;

// Concatenates the argument pieces in order, so each expected vector reads as the layers of the
// command line.
Argv joined(std::initializer_list<Argv> parts)
{
    Argv all;
    for (const Argv& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The start of every command line: bwrap, the system folders read-only, a private /dev and /proc.
const Argv systemView = {"/usr/bin/bwrap",
                         "--ro-bind-try",
                         "/usr",
                         "/usr",
                         "--ro-bind-try",
                         "/etc",
                         "/etc",
                         "--ro-bind-try",
                         "/bin",
                         "/bin",
                         "--ro-bind-try",
                         "/sbin",
                         "/sbin",
                         "--ro-bind-try",
                         "/lib",
                         "/lib",
                         "--ro-bind-try",
                         "/lib32",
                         "/lib32",
                         "--ro-bind-try",
                         "/lib64",
                         "/lib64",
                         "--ro-bind-try",
                         "/libx32",
                         "/libx32",
                         "--ro-bind-try",
                         "/var/cache/fontconfig",
                         "/var/cache/fontconfig",
                         "--dev",
                         "/dev",
                         "--proc",
                         "/proc"};

// The end of request()'s command line: the view made read-only, no network, its own processes,
// and the tool with its arguments.
const Argv confinedTool = {"--remount-ro",   "/",          "--unshare-net", "--unshare-pid",    "--die-with-parent",
                           "--new-session",  "--cap-drop", "ALL",           "--json-status-fd", "3",
                           "--seccomp",      "4",          "--chdir",       "/work/job",        "--",
                           "/usr/bin/ffmpeg"};

// The working directory is bound read-only before any writable bind of the same path.
const Argv workingFolderView = {"--ro-bind-try", "/work/job", "/work/job"};

TEST(BubblewrapArguments, ConfinesTheToolAndPassesItsArgumentsUnchanged)
{
    // The writable root gets a --bind after the read-only view of the same folder. Tool arguments
    // such as "in put.mov" stay single elements with no shell quoting.
    const Argv expected = joined({systemView,
                                  workingFolderView,
                                  {"--bind", "/work/job", "/work/job"},
                                  confinedTool,
                                  {"-i", "in put.mov", "out.mp4"}});
    EXPECT_EQ(SandboxArguments::bubblewrapArguments(request()), expected);
}

TEST(BubblewrapArguments, RootWithQuoteAndBackslashIsOneArgument)
{
    auto r = request();
    r.writableRoot = std::filesystem::path("/tmp/we\"ird\\root");
    const auto argv = SandboxArguments::bubblewrapArguments(r);
    // Finds the first --bind and checks the two elements after it, the source and the destination.
    const auto bind = std::find(argv.begin(), argv.end(), "--bind");
    ASSERT_NE(bind, argv.end());
    EXPECT_EQ(*(bind + 1), "/tmp/we\"ird\\root");
    EXPECT_EQ(*(bind + 2), "/tmp/we\"ird\\root");
}

TEST(BubblewrapArguments, MissingRootBindsNothingWritable)
{
    auto r = request();
    // Without a writable root, no --bind appears anywhere in the command line.
    r.writableRoot.reset();
    const auto argv = SandboxArguments::bubblewrapArguments(r);
    EXPECT_EQ(std::count(argv.begin(), argv.end(), "--bind"), 0);
}

TEST(BubblewrapArguments, OfficeSocketFolderIsWritableAndServesAsPipeFolder)
{
    auto r = request();
    // The socket folder is bound twice, once at its own path and once over the pipe folder
    // /var/tmp, and both binds come before the root's bind.
    r.socketFolder = std::filesystem::path("/tmp/sv-1A2B3C4D");
    r.pipeFolder = std::filesystem::path("/var/tmp");
    // officeSocketArgument gives -env:OSL_SOCKET_PATH= followed by the folder, and here it is
    // placed first among the tool's arguments.
    r.toolArguments.insert(r.toolArguments.begin(), SandboxArguments::officeSocketArgument("/tmp/sv-1A2B3C4D"));
    const Argv expected = joined({systemView,
                                  workingFolderView,
                                  {"--bind", "/tmp/sv-1A2B3C4D", "/tmp/sv-1A2B3C4D", "--bind", "/tmp/sv-1A2B3C4D",
                                   "/var/tmp", "--bind", "/work/job", "/work/job"},
                                  confinedTool,
                                  {"-env:OSL_SOCKET_PATH=/tmp/sv-1A2B3C4D", "-i", "in put.mov", "out.mp4"}});
    EXPECT_EQ(SandboxArguments::bubblewrapArguments(r), expected);
}

TEST(BubblewrapArguments, ReadablePathsAreShownBesideTheSystemAndTheWorkingFolder)
{
    auto r = request();
    // A path inside a system folder is visible already and is not bound again.
    r.readablePaths = {"/usr/bin/ffmpeg", "/home/ana/in put.mov", "/opt/tools/ffmpeg"};
    // /usr/bin/ffmpeg lies under /usr and is dropped. The other two paths are bound read-only in
    // the order given, after the system view and before the working folder.
    const Argv expected = joined({systemView,
                                  {"--ro-bind-try", "/home/ana/in put.mov", "/home/ana/in put.mov", "--ro-bind-try",
                                   "/opt/tools/ffmpeg", "/opt/tools/ffmpeg"},
                                  workingFolderView,
                                  {"--bind", "/work/job", "/work/job"},
                                  confinedTool,
                                  {"-i", "in put.mov", "out.mp4"}});
    EXPECT_EQ(SandboxArguments::bubblewrapArguments(r), expected);
}

// One officePipeFolder case: the working directory and writable root go in, and the folder
// expected as the pipe folder comes out.
struct PipeFolderRow {
    const char* name;
    std::filesystem::path workingDirectory;
    std::filesystem::path writableRoot;
    std::filesystem::path expected;
};

// ctest shows the row's name instead of its bytes.
void PrintTo(const PipeFolderRow& row, std::ostream* out)
{
    *out << row.name;
}

class OfficePipeFolder : public testing::TestWithParam<PipeFolderRow> {};

TEST_P(OfficePipeFolder, HidesTheTemporaryFolderThatHoldsNoneOfTheJob)
{
    EXPECT_EQ(SandboxArguments::officePipeFolder(GetParam().workingDirectory, GetParam().writableRoot),
              GetParam().expected);
}

// If the working directory or the root lies in /var/tmp, or is /var/tmp itself, the result is
// /tmp; otherwise it is /var/tmp. The lookalike row shows that /var/tmpfiles is not treated as
// inside /var/tmp.
INSTANTIATE_TEST_SUITE_P(
    Rows, OfficePipeFolder,
    testing::Values(PipeFolderRow{"home", "/home/ana/.sorvane-1", "/home/ana/.sorvane-1", "/var/tmp"},
                    PipeFolderRow{"tmp", "/tmp/job", "/tmp/job", "/var/tmp"},
                    PipeFolderRow{"varTmp", "/var/tmp/job", "/var/tmp/job", "/tmp"},
                    PipeFolderRow{"rootInVarTmp", "/home/ana/work", "/var/tmp/x", "/tmp"},
                    PipeFolderRow{"varTmpItself", "/var/tmp", "/var/tmp", "/tmp"},
                    PipeFolderRow{"lookalike", "/var/tmpfiles/job", "/var/tmpfiles/job", "/var/tmp"}),
    test::RowName());

TEST(ToolEnvironment, TemporaryFolderReplacesHostValuesAndCallerWins)
{
    // Host entries keep their order. HOME and LANG take the caller's values in place, TMPDIR takes
    // the temporary folder, PATH is unchanged, and the two extra variables are appended at the
    // end.
    const std::vector<std::string> host = {"HOME=/home/ana", "TMPDIR=/var/tmp", "PATH=/usr/bin", "LANG=C.UTF-8"};
    const auto entries =
        SandboxArguments::environment(host, "/work/job/.engine-tmp", {{"HOME", "/work/job"}, {"LANG", "en_US.UTF-8"}});
    const std::vector<std::string> expected = {"HOME=/work/job",
                                               "TMPDIR=/work/job/.engine-tmp",
                                               "PATH=/usr/bin",
                                               "LANG=en_US.UTF-8",
                                               "MAGICK_TEMPORARY_PATH=/work/job/.engine-tmp",
                                               "XDG_CACHE_HOME=/work/job/.engine-tmp"};
    EXPECT_EQ(entries, expected);
}

TEST(ToolEnvironment, CallerMayOverrideTmpdir)
{
    // A caller's TMPDIR wins over the temporary folder, yet MAGICK_TEMPORARY_PATH and
    // XDG_CACHE_HOME still point to the temporary folder. With no host entries, only these three
    // entries come out.
    const auto entries = SandboxArguments::environment({}, "/work/job/.engine-tmp", {{"TMPDIR", "/elsewhere"}});
    const std::vector<std::string> expected = {"TMPDIR=/elsewhere", "MAGICK_TEMPORARY_PATH=/work/job/.engine-tmp",
                                               "XDG_CACHE_HOME=/work/job/.engine-tmp"};
    EXPECT_EQ(entries, expected);
}

TEST(ToolEnvironment, HostEnvironmentIsTheProcessEnvironment)
{
    ::setenv("SORVANE_TOOLS_UNIT_PROBE", "value with spaces", 1);
    // The probe is read while it is set and removed right after. Its value, which contains spaces,
    // must come through as one NAME=value entry.
    const auto host = SandboxArguments::hostEnvironment();
    ::unsetenv("SORVANE_TOOLS_UNIT_PROBE");
    EXPECT_NE(std::find(host.begin(), host.end(), "SORVANE_TOOLS_UNIT_PROBE=value with spaces"), host.end());
}

} // namespace
} // namespace sorvane
