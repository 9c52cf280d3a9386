// The player's files: the folder in HOME, which preference file is used,
// saves that follow links and never lose the old file (read-only folders, a
// full disk), reads that never block, files set aside, stale temporaries.
#include <gtest/gtest.h>

#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <utime.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/savefile.h"
#include "testutil.h"
#include "loop/vortuxe.h"

namespace fs = std::filesystem;

static std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static void put(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary) << text;
}

static size_t entries(const fs::path &d)
{
    return (size_t)std::distance(fs::directory_iterator(d), fs::directory_iterator());
}

static bool save(const fs::path &p, const std::string &text)
{
    return writeFileSafely(p.c_str(), text.data(), text.size());
}

class SaveFile : public ::testing::Test {
  protected:
    fs::path dir, data, home;
    void SetUp() override
    {
        char tmpl[] = "/tmp/vortuxe-save-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        data = dir / "data";
        home = dir / "home";
        fs::create_directories(data);
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        ASSERT_EQ(setDataDir(data.c_str()), 0);
        setPrefFile(NULL);
    }
    void TearDown() override
    {
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Runs body as a plain user; a machine without one skips.
    void plainUser(const std::function<void()> &body) { expectAsPlainUser(dir.c_str(), body); }
};

TEST_F(SaveFile, ReplacesTheFileAndKeepsItsMode)
{
    fs::path f = dir / "scores";
    ASSERT_TRUE(save(f, "first"));
    EXPECT_EQ(slurp(f), "first");
    fs::permissions(f, fs::perms(0640));
    ASSERT_TRUE(save(f, "second, longer"));
    EXPECT_EQ(slurp(f), "second, longer");
    EXPECT_EQ(fs::status(f).permissions(), fs::perms(0640));
    EXPECT_EQ(entries(dir), 3u) << "no temporary file is left";
}

TEST_F(SaveFile, LinksStayLinksAndTheirFilesAreUpdated)
{
    fs::create_directories(dir / "real");
    put(dir / "real/a", "old");
    struct {
        const char *link;
        const char *target; // the link's text
        const char *real;   // the file that must be written
    } cases[] = {
        {"abs", nullptr, "real/a"},
        {"rel", "real/a", "real/a"},
        {"chain", "rel", "real/a"},
        {"dangling", "real/new", "real/new"},
    };
    std::string abs = (dir / "real/a").string();
    cases[0].target = abs.c_str();
    for (auto &c : cases) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.target, dir / c.link);
        std::string text = std::string("via ") + c.link;
        ASSERT_TRUE(save(dir / c.link, text));
        EXPECT_TRUE(fs::is_symlink(dir / c.link));
        EXPECT_EQ(slurp(dir / c.real), text);
    }
    EXPECT_EQ(entries(dir / "real"), 2u);

    fs::create_symlink("loop", dir / "loop");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save(dir / "loop", "x"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("loop"), std::string::npos);
}

TEST_F(SaveFile, ReadOnlyFolders)
{
    plainUser([&] {
        fs::path ro = dir / "ro";
        fs::create_directories(ro);
        put(ro / "writable", "old");
        put(ro / "locked", "old");
        fs::permissions(ro / "locked", fs::perms(0444));
        fs::create_symlink(ro / "writable", dir / "link");
        fs::permissions(ro, fs::perms(0555));

        // The folder takes no temporary file, so nothing is written, not
        // even to a writable file (a write in place cut short would lose
        // it): one line on stderr each, the old file as it was.
        for (const fs::path &f : {ro / "writable", dir / "link", ro / "locked", ro / "missing"}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(save(f, "new")) << f;
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(f.string()), std::string::npos) << err;
            EXPECT_NE(err.find("left as it was"), std::string::npos) << err;
        }
        EXPECT_EQ(slurp(ro / "writable"), "old");
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
        EXPECT_EQ(slurp(ro / "locked"), "old");
        EXPECT_EQ(entries(ro), 2u);
        fs::permissions(ro, fs::perms(0755));
    });
}

TEST_F(SaveFile, OnlyRegularFilesAreRead)
{
    put(dir / "plain", "text");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    alarm(20); // a blocking open would hang here
    for (const char *name : {"fifo", "data", "missing"})
        EXPECT_EQ(openRegularFile((dir / name).c_str()), nullptr) << name;
    EXPECT_EQ(openRegularFile("/dev/zero"), nullptr);
    alarm(0);
    FILE *f = openRegularFile((dir / "plain").c_str());
    ASSERT_TRUE(f);
    char buf[8] = {0};
    EXPECT_EQ(fread(buf, 1, sizeof(buf), f), 4u);
    EXPECT_STREQ(buf, "text");
    fclose(f);
}

TEST_F(SaveFile, UserDirNeedsAUsableHome)
{
    put(dir / "afile", "");
    fs::create_directories(dir / "h2");
    put(dir / "h2/.vortuxe", "");
    struct {
        const char *home;
        const char *want; // relative to dir, or nullptr
    } cases[] = {
        {"", nullptr},
        {"relative/home", nullptr},
        {"/afile", nullptr},
        {"/h2", nullptr},        // .vortuxe is a file
        {"/nowhere/x", nullptr}, // HOME itself is missing
        {"/home", "/home/.vortuxe/"},
        {"/home//", "/home/.vortuxe/"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.home);
        std::string h = c.home[0] == '/' ? dir.string() + c.home : c.home;
        setenv("HOME", h.c_str(), 1);
        const char *got = userDir();
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << got;
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(std::string(got), dir.string() + c.want);
        EXPECT_TRUE(fs::is_directory(got));
    }
    unsetenv("HOME");
    EXPECT_EQ(userDir(), nullptr);
}

TEST_F(SaveFile, WhichPreferenceFile)
{
    plainUser([&] {
        std::string inData = (data / "vortuxe.prf").string();
        std::string inHome = (home / ".vortuxe/vortuxe.prf").string();
        struct {
            const char *what;
            bool dataWritable, dataFile, homeFile, haveHome;
            const std::string *want, *fallback;
        } cases[] = {
            {"writable data folder", true, false, true, true, &inData, nullptr},
            {"read-only, nothing saved", false, false, false, true, &inHome, &inData},
            {"read-only, a save at home", false, false, true, true, &inHome, &inData},
            {"read-only, writable file", false, true, false, true, &inHome, &inData},
            {"read-only, writable file, a save at home", false, true, true, true, &inHome, &inData},
            {"read-only, no HOME", false, false, false, false, &inData, nullptr},
        };
        for (auto &c : cases) {
            SCOPED_TRACE(c.what);
            fs::permissions(data, fs::perms(0755));
            fs::remove_all(home / ".vortuxe");
            fs::remove(inData);
            if (c.dataFile)
                put(inData, "");
            if (c.homeFile) {
                fs::create_directories(home / ".vortuxe");
                put(inHome, "");
            }
            if (!c.dataWritable)
                fs::permissions(data, fs::perms(0555));
            if (c.haveHome)
                setenv("HOME", home.c_str(), 1);
            else
                unsetenv("HOME");
            const char *got = prefPath();
            ASSERT_TRUE(got);
            EXPECT_EQ(std::string(got), *c.want);
            const char *fb = prefFallbackPath();
            EXPECT_EQ(fb ? std::string(fb) : "none", c.fallback ? *c.fallback : "none");
        }
        fs::permissions(data, fs::perms(0755));

        setPrefFile("/somewhere/else.prf");
        EXPECT_STREQ(prefPath(), "/somewhere/else.prf");
        EXPECT_EQ(prefFallbackPath(), nullptr);
        setPrefFile("");
        EXPECT_EQ(prefPath(), nullptr);
        setPrefFile(NULL);
        EXPECT_EQ(std::string(prefPath()), inData);
    });
}

// Runs body in a child with a small tmpfs of its own mounted on mnt (a
// mount namespace: root, or a user namespace where the system allows it);
// skips where neither can be had.
static void onSmallTmpfs(const fs::path &mnt, const char *opts, const std::function<void()> &body)
{
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(77);
        if (mount("none", "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0 ||
            mount("vortuxe-test", mnt.c_str(), "tmpfs", 0, opts) != 0)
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

// A full disk: no room for the new bytes, then no room for a new file at
// all. The old replay stays whole either way (it used to be written over in
// place and cut to 4096 bytes).
TEST_F(SaveFile, FullDiskKeepsTheOldFile)
{
    fs::path mnt = dir / "disk";
    fs::create_directories(mnt);
    std::string old(6000, 'o'), fresh(20000, 'n');
    for (const char *opts : {"size=32k", "size=1m,nr_inodes=3"}) {
        SCOPED_TRACE(opts);
        onSmallTmpfs(mnt, opts, [&] {
            fs::path f = mnt / "last.vrp";
            ASSERT_TRUE(save(f, old));
            // Fill what is left: the bytes, or the last free inode.
            FILE *fill = fopen((mnt / "fill").c_str(), "wb");
            if (fill) {
                std::string block(4096, 'f');
                while (fwrite(block.data(), 1, block.size(), fill) == block.size() && fflush(fill) == 0)
                    ;
                fclose(fill);
            }
            testing::internal::CaptureStderr();
            EXPECT_FALSE(save(f, fresh));
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("left as it was"), std::string::npos) << err;
            EXPECT_EQ(slurp(f), old);
            for (const auto &e : fs::directory_iterator(mnt))
                EXPECT_TRUE(e.path().filename() == "last.vrp" || e.path().filename() == "fill")
                    << e.path();
        });
    }
}

TEST_F(SaveFile, FilesSetAsideAndStaleTemporaries)
{
    // Set aside: never over an older .bad, never a folder.
    put(dir / "p.prf", "one");
    char aside[4096];
    ASSERT_TRUE(setFileAside((dir / "p.prf").c_str(), aside, sizeof(aside)));
    EXPECT_EQ(std::string(aside), (dir / "p.prf.bad").string());
    EXPECT_FALSE(fs::exists(dir / "p.prf"));
    put(dir / "p.prf", "two");
    EXPECT_FALSE(setFileAside((dir / "p.prf").c_str(), aside, sizeof(aside)));
    EXPECT_EQ(slurp(dir / "p.prf"), "two");
    EXPECT_EQ(slurp(dir / "p.prf.bad"), "one");
    fs::create_directories(dir / "q.prf");
    EXPECT_FALSE(setFileAside((dir / "q.prf").c_str(), aside, sizeof(aside)));

    // What a save killed midway leaves: NAME.XXXXXX beside the player's
    // files. Old ones go; a fresh one (a save under way in another copy of
    // the game) and anything else stay.
    const char *stale[] = {"vortuxe.prf.a1B2c3", "last.vrp.XyZ123", "best-03.vrp.000000",
                           "vortuxe.cfg.qqqqqq"};
    const char *kept[] = {"vortuxe.prf", "notes.txt.abcdef", "last.vrp.abc", "last.vrp.abc-ef",
                          "vortuxe.prf.bad"};
    for (const char *n : stale)
        put(data / n, "x");
    for (const char *n : kept)
        put(data / n, "x");
    struct utimbuf hourAgo = {time(NULL) - 3600, time(NULL) - 3600};
    for (const auto &e : fs::directory_iterator(data))
        utime(e.path().c_str(), &hourAgo);
    put(data / "last.vrp.NOW123", "x");
    removeStaleTemporaries((data / "vortuxe.prf").c_str());
    for (const char *n : stale)
        EXPECT_FALSE(fs::exists(data / n)) << n;
    for (const char *n : kept)
        EXPECT_TRUE(fs::exists(data / n)) << n;
    EXPECT_TRUE(fs::exists(data / "last.vrp.NOW123"));
}
