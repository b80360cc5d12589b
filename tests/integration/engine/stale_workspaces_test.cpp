// Workspaces left by killed jobs: the owner record, which workspaces count as stale, and the list
// of recently used folders that the tray application searches at start.

#include "engine_fixtures.h"

#include "core/engine/recent_workspace_folders.h"
#include "core/engine/stale_workspaces.h"
#include "core/engine/workspace_owner.h"
#include "core/platform/uuid.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <ostream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Tests which workspace folders left by jobs are removed as stale. Each test builds workspaces in
// a temporary folder, may write an owner record made from WorkspaceOwner::current() with one field
// changed, then calls removeStaleWorkspaces and checks both the returned count and what is left on
// disk. endedProcess supplies the pid of a process that has been reaped, so an owner carrying that
// pid is known to be gone. The last tests go through runEngine and RecentWorkspaceFolders, which
// keeps a capped list of absolute folders, newest first, in a state file and sweeps each listed
// folder.
extern char** environ;

namespace sorvane::test {
namespace {

// The pid of a process that has ended (and been waited for).
pid_t endedProcess()
{
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("true"), nullptr};
    // posix_spawnp searches PATH for "true" and passes this process's environment through environ;
    // it reports failure by returning an error number, not by setting errno, so any nonzero result
    // throws.
    if (::posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start true");
    // Waiting reaps the child, so the returned pid no longer names a living process, which is what
    // the rows about ended owners rely on.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// The default name is evaluated at each call, so every call without a name gets ".sorvane-" plus a
// new random UUID. The owner record is written only when one is given.
fs::path makeWorkspace(const fs::path& folder, const std::optional<std::string>& record,
                       const std::string& name = ".sorvane-" + Uuid::random().text())
{
    const fs::path workspace = folder / name;
    fs::create_directory(workspace);
    // The staged file makes the workspace non-empty, so it is judged by its owner record and not
    // by the rule for quiet empty workspaces tested further down.
    writeFile(workspace / "0B6F3C1E-2A57-4F0B-9C1D-5E8A7B6C4D3F", "staged"); // a staged result
    if (record)
        writeFile(workspace / workspaceOwnerFile, *record);
    return workspace;
}

// One row: how to build the record from this process's own owner, and whether the workspace must
// be gone afterwards.
struct StaleRow {
    const char* name;
    // The owner record to write (none when empty), made from this process's own record.
    std::function<std::optional<std::string>(WorkspaceOwner)> record;
    bool removed;

    // Lets gtest print a row by its name in test names and failure messages.
    friend void PrintTo(const StaleRow& row, std::ostream* out) { *out << row.name; }
};

class StaleWorkspace : public testing::TestWithParam<StaleRow> {};

TEST_P(StaleWorkspace, IsRemovedOnlyWhenItsOwnerIsCertainlyGone)
{
    TempFolder folder;
    // Each row receives the current owner by value, so it can change fields of its own copy.
    const fs::path workspace = makeWorkspace(folder.path(), GetParam().record(WorkspaceOwner::current()));
    // A plain file beside the workspace must survive, showing that removal touches only workspace
    // folders.
    const fs::path other = folder / "notes.txt";
    writeFile(other, "n");
    // The count must be exactly 1 when the row expects removal and 0 otherwise.
    EXPECT_EQ(removeStaleWorkspaces(folder.path()), GetParam().removed ? 1u : 0u);
    EXPECT_EQ(fs::exists(workspace), !GetParam().removed);
    EXPECT_TRUE(fs::exists(other));
}

// Changing the pid, start time or boot describes an owner on this machine that is surely gone, so
// removal is expected. A different host or pid namespace keeps the workspace even with an ended
// pid, and so does a missing or unparsable record.
INSTANTIATE_TEST_SUITE_P(
    Rows, StaleWorkspace,
    testing::Values(StaleRow{"OwnerRunning", [](WorkspaceOwner self) { return self.text(); }, false},
                    StaleRow{"OwnerEnded",
                             [](WorkspaceOwner self) {
                                 self.pid = endedProcess();
                                 return self.text();
                             },
                             true},
                    StaleRow{"PidNowUsedByAnotherProcess",
                             [](WorkspaceOwner self) {
                                 // The pid is still alive, but its start time no longer matches
                                 // the record, as when the pid now belongs to another process.
                                 self.startTime += 1;
                                 return self.text();
                             },
                             true},
                    StaleRow{"BeforeARestart",
                             [](WorkspaceOwner self) {
                                 // Replaces the boot value, so the record reads as if written
                                 // before the last restart.
                                 self.boot = "00000000-0000-4000-8000-000000000000";
                                 return self.text();
                             },
                             true},
                    StaleRow{"AnotherMachine",
                             [](WorkspaceOwner self) {
                                 self.host = "elsewhere.example";
                                 // The ended pid alone would mean removal here; the foreign host
                                 // has to outweigh it.
                                 self.pid = endedProcess();
                                 return self.text();
                             },
                             false},
                    StaleRow{"AnotherPidNamespace",
                             [](WorkspaceOwner self) {
                                 // As with another host: the ended pid must not count when the
                                 // record names another pid namespace.
                                 self.pidNamespace = "pid:[1]";
                                 self.pid = endedProcess();
                                 return self.text();
                             },
                             false},
                    StaleRow{"NoRecord", [](WorkspaceOwner) { return std::optional<std::string>(); }, false},
                    StaleRow{"UnreadableRecord", [](WorkspaceOwner) { return std::optional<std::string>("pid=x\n"); },
                             false}),
    test::RowName());

// A job killed between making its workspace and recording its owner leaves it empty, or holding a
// partial record: once that has not changed for a minute, the next job removes it. One that holds
// anything else, or is younger, stays.
TEST(StaleWorkspace, AnEmptyWorkspaceLeftBeforeItsOwnerWasRecordedGoesOnceQuiet)
{
    TempFolder folder;
    // Files are written before the directory time is set back by ageSeconds, because adding files
    // to a directory refreshes its modification time.
    auto workspace = [&](const std::vector<std::string>& files, int ageSeconds) {
        const fs::path path = folder / (".sorvane-" + Uuid::random().text());
        fs::create_directory(path);
        for (const std::string& file : files)
            writeFile(path / file, "pid=1");
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
        return path;
    };
    // 120 seconds is past the one-minute quiet time and 5 seconds is within it, so the expected
    // count of 2 is the empty and the partial workspaces.
    const fs::path empty = workspace({}, 120);
    const fs::path partial = workspace({std::string(workspaceOwnerFile) + ".partial"}, 120);
    const fs::path young = workspace({}, 5);
    // Old enough, but it holds a staged result and no record, so it is kept.
    const fs::path staged = workspace({"0B6F3C1E-2A57-4F0B-9C1D-5E8A7B6C4D3F"}, 120);
    EXPECT_EQ(removeStaleWorkspaces(folder.path()), 2u);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(staged));
}

TEST(StaleWorkspace, OnlyRealWorkspaceFoldersOfTheirNameAreConsidered)
{
    TempFolder folder;
    // The ended owner would get both workspaces removed if they counted: the lookalike's name has
    // no UUID after the prefix, and the link is named correctly but is a symbolic link, so neither
    // is touched and the target keeps its record.
    WorkspaceOwner gone = WorkspaceOwner::current();
    gone.pid = endedProcess();
    const fs::path lookalike = makeWorkspace(folder.path(), gone.text(), ".sorvane-notes");
    const fs::path target = makeWorkspace(folder.path(), gone.text(), "kept");
    const fs::path link = folder / (".sorvane-" + Uuid::random().text());
    fs::create_directory_symlink(target, link);
    EXPECT_EQ(removeStaleWorkspaces(folder.path()), 0u);
    EXPECT_TRUE(fs::exists(lookalike));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target / workspaceOwnerFile));
    // A folder that does not exist gives a count of 0 rather than an error.
    EXPECT_EQ(removeStaleWorkspaces(folder / "missing"), 0u);
}

TEST(StaleWorkspace, ANewJobRemovesTheStaleWorkspacesOfItsFolder)
{
    TempFolder folder;
    WorkspaceOwner gone = WorkspaceOwner::current();
    gone.pid = endedProcess();
    const fs::path stale = makeWorkspace(folder.path(), gone.text());
    const fs::path running = makeWorkspace(folder.path(), WorkspaceOwner::current().text());
    // Running a job in the folder is what starts the sweep: the workspace of the ended owner goes,
    // the one owned by this live process stays.
    const RunOutcome outcome = runEngine("rotate_pdf", {makeNumberedPdf(folder / "report.pdf", 1)});
    // The streamed message is evaluated only when the assertion fails, that is, when failure holds
    // a value to dereference.
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
}

TEST(RecentWorkspaceFolders, KeepsTheLatestFoldersFirstAndCleansThemUp)
{
    TempFolder state;
    TempFolder a;
    TempFolder b;
    const RecentWorkspaceFolders recent(state / "sorvane" / "workspace-folders");
    recent.remember(a.path());
    recent.remember(b.path());
    // Remembering a again moves it to the front without a second entry, and the relative path is
    // not stored, so the list reads a, b.
    recent.remember(a.path());
    recent.remember("relative/folder");
    EXPECT_EQ(recent.folders(), (std::vector<fs::path>{a.path(), b.path()}));

    WorkspaceOwner gone = WorkspaceOwner::current();
    gone.pid = endedProcess();
    const fs::path staleA = makeWorkspace(a.path(), gone.text());
    const fs::path staleB = makeWorkspace(b.path(), gone.text());
    const fs::path live = makeWorkspace(b.path(), WorkspaceOwner::current().text());
    // This path is absolute but never created, so the sweep should drop it from the list.
    recent.remember(state / "vanished");
    // One stale workspace in each folder: the returned count is summed over all listed folders.
    EXPECT_EQ(recent.removeStaleWorkspaces(), 2u);
    EXPECT_FALSE(fs::exists(staleA));
    EXPECT_FALSE(fs::exists(staleB));
    EXPECT_TRUE(fs::exists(live));
    // A folder that no longer exists leaves the list.
    EXPECT_EQ(recent.folders(), (std::vector<fs::path>{a.path(), b.path()}));

    // Forty new entries overflow the list: the oldest fall off and the newest, a/39, comes first.
    // The entries need not exist when remembered.
    for (int i = 0; i < 40; ++i)
        recent.remember(a / std::to_string(i));
    EXPECT_EQ(recent.folders().size(), RecentWorkspaceFolders::capacity);
    EXPECT_EQ(recent.folders().front(), a / "39");
}

TEST(RecentWorkspaceFolders, ReadsOnlyAbsoluteFoldersOneALine)
{
    TempFolder state;
    const fs::path list = state / "workspace-folders";
    // Written by hand or cut short: relative and empty lines are skipped, the last line counts
    // without its line break, and a name keeps its spaces, brackets and non-UTF-8 bytes.
    writeFile(list, "relative/folder\n/home/ann/[draft] 50%\n\n/tmp/\xff? *\n/mnt/last");
    // Of the five lines, only the three absolute ones remain, in file order.
    EXPECT_EQ(RecentWorkspaceFolders(list).folders(),
              (std::vector<fs::path>{"/home/ann/[draft] 50%", "/tmp/\xff? *", "/mnt/last"}));
    // A missing list file reads as an empty list, not an error.
    EXPECT_TRUE(RecentWorkspaceFolders(state / "missing").folders().empty());
}

TEST(RecentWorkspaceFolders, JobsListTheirOutputFolderWhenAskedTo)
{
    TempFolder state;
    TempFolder folder;
    EngineSettings settings;
    // Setting recentFolders makes the job record the folder it worked in; afterwards the list
    // holds exactly that folder.
    settings.recentFolders = state / "sorvane" / "workspace-folders";
    const RunOutcome outcome =
        runEngine("rotate_pdf", {makeNumberedPdf(folder / "report.pdf", 1)}, {}, std::nullopt, settings);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(RecentWorkspaceFolders(settings.recentFolders).folders(), std::vector<fs::path>{folder.path()});
}

} // namespace
} // namespace sorvane::test
