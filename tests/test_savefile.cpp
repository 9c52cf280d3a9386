// The player's files: the folder in HOME, which preference file is used,
// saves that follow links and never lose the old file (read-only folders, a
// full disk), reads that never block, files set aside, stale temporaries.
#include <gtest/gtest.h>

#include <signal.h>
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
#include <set>
#include <string>
#include <vector>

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
        // it): one line on stderr each, the old file as it was, said only
        // where there was one.
        for (const fs::path &f : {ro / "writable", dir / "link", ro / "locked", ro / "missing"}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(save(f, "new")) << f;
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(f.string()), std::string::npos) << err;
            EXPECT_EQ(err.find("left as it was") != std::string::npos, f != ro / "missing") << err;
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
        onSmallTmpfs(mnt.c_str(), opts, [&] {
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

TEST_F(SaveFile, FilesSetAside)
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
}

// The clean-up at start-up, on a disk of its own: only the game's own
// temporaries (".vortuxe-save-" six letters or digits ".tmp") a minute old
// go, from the preference file's folder. Players' files that look like a
// save's leftovers, the leftovers of older versions (NAME.XXXXXX), links,
// folders and what a linked preference file's folder holds all stay.
TEST_F(SaveFile, OnlyTheGamesOwnStaleTemporariesAreRemoved)
{
    fs::path mnt = dir / "disk";
    fs::create_directories(mnt);
    onSmallTmpfs(mnt.c_str(), "size=256k", [&] {
        fs::path mine = mnt / "player", other = mnt / "elsewhere";
        fs::create_directories(mine);
        fs::create_directories(other);
        const char *stale[] = {".vortuxe-save-a1B2c3.tmp", ".vortuxe-save-000000.tmp"};
        const char *kept[] = {
            "vortuxe.prf.backup",        "last.vrp.backup",          "vortuxe.cfg.backup",
            "vortuxe.prf.a1B2c3",        "last.vrp.XyZ123",          "notes.cfg.backup",
            "scores.prf.2024v1",         ".vortuxe-save-a1B2c.tmp",  ".vortuxe-save-a1B2c3.tmp~",
            "x.vortuxe-save-a1B2c3.tmp", ".vortuxe-save-a-B2c3.tmp", "last.vrp"};
        for (const char *n : stale)
            put(mine / n, "x");
        for (const char *n : kept) {
            put(mine / n, "x");
            put(other / n, "x");
        }
        for (const char *n : stale)
            put(other / n, "x");
        put(other / "scores.prf", "x");
        fs::create_symlink(other / "scores.prf", mine / "vortuxe.prf");
        fs::create_symlink(other / "last.vrp", mine / ".vortuxe-save-LiNk00.tmp");
        fs::create_directories(mine / ".vortuxe-save-FoLdEr.tmp");
        struct utimbuf hourAgo = {time(NULL) - 3600, time(NULL) - 3600};
        for (const fs::path &d : {mine, other})
            for (const auto &e : fs::directory_iterator(d))
                utime(e.path().c_str(), &hourAgo);
        put(mine / ".vortuxe-save-NoW123.tmp", "x"); // a save under way

        removeStaleTemporaries((mine / "vortuxe.prf").c_str());
        for (const char *n : stale) {
            EXPECT_FALSE(fs::exists(mine / n)) << n;
            EXPECT_TRUE(fs::exists(other / n)) << "through the link: " << n;
        }
        for (const char *n : kept) {
            EXPECT_TRUE(fs::exists(mine / n)) << n;
            EXPECT_TRUE(fs::exists(other / n)) << "through the link: " << n;
        }
        for (const char *n : {".vortuxe-save-NoW123.tmp", ".vortuxe-save-FoLdEr.tmp", "vortuxe.prf"})
            EXPECT_TRUE(fs::exists(mine / n)) << n;
        EXPECT_TRUE(fs::is_symlink(mine / ".vortuxe-save-LiNk00.tmp"));
        EXPECT_TRUE(fs::exists(other / "last.vrp"));

        // What a save cut short leaves is what the clean-up takes.
        std::set<std::string> before;
        for (const auto &e : fs::directory_iterator(mine))
            before.insert(e.path().filename());
        saveStepHook = [] { raise(SIGKILL); };
        fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) {
            save(mine / "last.vrp", "new");
            _exit(0);
        }
        int st;
        waitpid(pid, &st, 0);
        saveStepHook = NULL;
        EXPECT_TRUE(WIFSIGNALED(st));
        EXPECT_EQ(slurp(mine / "last.vrp"), "x");
        std::vector<fs::path> added;
        for (const auto &e : fs::directory_iterator(mine))
            if (!before.count(e.path().filename()))
                added.push_back(e.path());
        ASSERT_EQ(added.size(), 1u) << "the killed save's temporary";
        utime(added[0].c_str(), &hourAgo);
        removeStaleTemporaries((mine / "vortuxe.prf").c_str());
        EXPECT_FALSE(fs::exists(added[0])) << added[0];
        EXPECT_EQ(entries(mine), before.size());
    });
}

// Names and lines printed: control characters, C1 controls and bytes that
// are no whole UTF-8 character come out as escapes; letters of any script
// stay as they are; a long one is cut to fit.
TEST(PrintableName, EscapesWhatATerminalWouldObey)
{
    struct {
        const char *name, *shown;
    } cases[] = {
        {"plain/vortuxe.prf", "plain/vortuxe.prf"},
        {"a\nb\tc\\d", "a\\nb\\tc\\\\d"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
        {"csi\x9b"
         "2J",
         "csi\\x9b2J"},
        {"c1\xc2\x9b"
         "2J",
         "c1\\xc2\\x9b2J"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"overlong\xc0\xaf\xe0\x80\xaf", "overlong\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
        {"past10ffff\xf8\x88\x80", "past10ffff\\xf8\\x88\\x80"},
    };
    char buf[PRINTABLE_MAX];
    for (auto &c : cases)
        EXPECT_STREQ(printableName(c.name, buf, sizeof(buf)), c.shown) << c.shown;
    char small[12];
    EXPECT_STREQ(printableName("abcdefghijklmnop", small, sizeof(small)), "abcdefgh...");
    EXPECT_STREQ(printableName("abcdef\x1b", small, sizeof(small)), "abcdef...");
}
