/*
 * Gives the tests temporary folders, a display on dummy drivers, and child processes with fewer
 * rights or a mount of their own. Two static objects do their work outside main: one sets HOME
 * before the first test runs, and both delete folders at exit. Each forking helper runs the body
 * in the child and sends the outcome back as an exit code, because failures gtest records there
 * stay in the child's memory. Code 77 means the conditions could not be set up, and becomes a
 * skip.
 */
#include "testutil.h"

#include <grp.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/degutil.h"
#include "platform/input.h"
#include "platform/intro.h"
#include "base/savefile.h"
#include "platform/screen.h"
#include "loop/vortuxe.h"

// The folders makeTempDir made, removed when the test binary ends (by the
// process that made them, not by a forked child that exits).
static struct MadeDirs {
    std::vector<std::string> dirs;
    pid_t owner = getpid();
    ~MadeDirs()
    {
        // A forked child holds a copy of this list, so without the check its normal exit would
        // delete folders the parent still uses.
        if (getpid() != owner)
            return;
        std::error_code ec;
        for (auto &d : dirs)
            std::filesystem::remove_all(d, ec);
    }
} madeDirs;

std::string makeTempDir(const char *tag)
{
    std::string tmpl = std::string("/tmp/vortuxe-") + tag + "-XXXXXX";
    // mkdtemp overwrites the X characters in place, so the string needs its own writable buffer
    // and then holds the real path.
    EXPECT_TRUE(mkdtemp(&tmpl[0]));
    madeDirs.dirs.push_back(tmpl);
    return tmpl;
}

void writeFile(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only; the calling test carries on.
    ASSERT_TRUE(f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// The run directory's data is the player's: tests read it but never write
// its preference file.
// Every test binary runs with a HOME of its own, also when run by hand, so
// the player's folder ($HOME/.vortuxe) is never read or written.
static struct OwnHome {
    std::string dir;
    OwnHome()
    {
        char tmpl[] = "/tmp/vortuxe-home-XXXXXX";
        if (mkdtemp(tmpl)) {
            dir = tmpl;
            setenv("HOME", tmpl, 1);
        }
    }
    ~OwnHome()
    {
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
} ownHome;

void useRunData(void)
{
    setDataDir(VORTUXE_RUN_DATA);
    setPrefFile("");
}

void bootDisplay(void)
{
    // SDL reads the driver names when it initialises, so both must be set before initSDL.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    useVirtualClock(0);
    clearVirtualKeys();
    keys = virtualKeys;
    useRunData();
    initSDL();
}

int asPlainUser(const char *own, const std::function<void()> &body)
{
    const uid_t NOBODY = 65534;
    // Text still buffered at the fork would be printed twice, once by each process.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return 77;
    if (pid == 0) {
        if (geteuid() == 0) {
            namespace fs = std::filesystem;
            if (chown(own, NOBODY, NOBODY) != 0)
                _exit(77);
            // The iterator does not visit the top folder, hence the separate chown above; lchown
            // changes a link itself, not its target.
            for (const auto &e : fs::recursive_directory_iterator(own))
                lchown(e.path().c_str(), NOBODY, NOBODY);
            // Groups go first: after setuid the process no longer has the right to change them.
            if (setgroups(0, NULL) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
                _exit(77);
        }
        body();
        fflush(stdout);
        // _exit skips static destructors; ownHome's has no owner check and would remove the
        // parent's HOME folder.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int st;
    // A child killed by a signal has no exit status and counts as failed.
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st))
        return 1;
    return WEXITSTATUS(st);
}

void expectAsPlainUser(const char *own, const std::function<void()> &body)
{
    int rc = asPlainUser(own, body);
    if (rc == 77)
        GTEST_SKIP() << "no plain user to run as";
    EXPECT_EQ(rc, 0) << "see the child's output above";
}

void onSmallTmpfs(const char *mnt, const char *opts, const std::function<void()> &body)
{
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The first call needs privilege; the fallback gains it inside a new user namespace.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(77);
        // Private propagation keeps the tmpfs from appearing in the parent's mount tree.
        if (mount("none", "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0 ||
            mount("vortuxe-test", mnt, "tmpfs", 0, opts) != 0)
            _exit(77);
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int st;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(st), 0) << "see the child's output above";
}

std::string bulletmlDoc(const std::string &body)
{
    return "<?xml version=\"1.0\" ?>\n<bulletml>\n" + body + "\n</bulletml>\n";
}

std::string bulletmlTop(const std::string &body)
{
    return bulletmlDoc("<action label=\"top\">" + body + "</action>");
}

std::string bulletmlFire(const std::string &expr)
{
    return bulletmlTop("<fire><direction>" + expr + "</direction><bullet/></fire>");
}
