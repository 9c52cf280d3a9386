// vortuxe-check on a handful of small patterns, one per verdict.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "play/patterncheck.h"

// Runs the pattern checker as a child process and compares its printed rows and exit status with
// what the fixture patterns should give. Each test passes an argument string to run, which returns
// the whole output and an exit code, and rowOf then picks out one row so that a verdict is looked
// for on that row alone. Totals and messages without a row of their own are searched for in the
// full output. The refusal test also calls checkBarrage in-process, so the tool's reason is held
// against the game's.
static std::string run(const std::string &args, int *status)
{
    // The shell splits the arguments at spaces, which lets one string carry several paths; 2>&1
    // puts error messages into the same pipe as the rows.
    std::string cmd = std::string(VORTUXE_EMULATOR VORTUXE_RUN_DIR) + "/vortuxe-check " + args + " 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    // pclose waits for the child, and a run ended by a signal becomes -1, which matches none of
    // the expected codes 0, 1 and 2.
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// The row of a file, role and rank ("" when there is none).
static std::string rowOf(const std::string &out, const std::string &file, const std::string &role,
                         const std::string &rank)
{
    size_t at = 0;
    // Each search resumes at the end of the last line seen. After a final line without a newline,
    // at is npos and the next find ends the loop.
    while ((at = out.find(file, at)) != std::string::npos) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end - at);
        at = end;
        // The surrounding spaces matter: " boss " must not match the folder in "boss/leaver.xml",
        // which also has a row for the role large.
        if (line.find(" " + role + " ") != std::string::npos &&
            line.find(" " + rank + " ") != std::string::npos)
            return line;
    }
    return "";
}

TEST(Check, VerdictPerPattern)
{
    const std::string fx = std::string(VORTUXE_SOURCE_DIR) + "/tests/fixtures/barrage/check/";
    int status;
    std::string out = run(fx + "zako " + fx + "boss", &status);
    EXPECT_EQ(status, 1) << out;
    struct {
        const char *file, *role, *rank, *verdict;
    } cases[] = {
        {"zako/good.xml", "small", "0.3", "ok   fired 3 "},
        {"zako/good.xml", "small", "1.0", "left"},
        {"zako/broken.xml", "-", "-", "FAIL   -- <direction>: \"90/0\" divides by zero"},
        {"zako/silent.xml", "small", "1.0", "-- fires nothing"},
        {"zako/stays.xml", "small", "0.3", "-- never leaves nor ends in 3000 steps"},
        {"boss/leaver.xml", "large", "1.0", "ok"},
        {"boss/leaver.xml", "boss", "1.0", "-- the boss is driven off the field"},
        {"boss/flood.xml", "large", "0.3", "ok"},
        {"boss/flood.xml", "boss", "1.0", "-- peak 1024 at rank 1.0 reaches the limit 900"},
    };
    for (auto &c : cases) {
        std::string line = rowOf(out, c.file, c.role, c.rank);
        // A missing row comes back as "", in which no verdict is found, so it fails here too.
        EXPECT_NE(line.find(c.verdict), std::string::npos)
            << c.file << " " << c.role << " " << c.rank << ": " << line << "\n"
            << out;
    }
    EXPECT_NE(out.find("15 runs, 9 problems"), std::string::npos) << out;

    out = run(fx + "zako/good.xml", &status);
    EXPECT_EQ(status, 0) << out;
    // The option outranks the folder name: a pattern under zako is run in the boss role.
    out = run("--category boss " + fx + "zako/good.xml", &status);
    EXPECT_NE(out.find("zako/good.xml                    boss"), std::string::npos) << out;
    // Status 2 means the run could not start on its input, as distinct from 1 for patterns with
    // problems.
    out = run("/tmp", &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("cannot tell the category"), std::string::npos) << out;
}

// Every file the game skips is a problem with the game's own reason; the
// long-running idioms pass; a folder without patterns fails as the game
// would; a step above the budget fails.
TEST(Check, RefusalsIdiomsEmptyFoldersBudget)
{
    const std::string fx = std::string(VORTUXE_SOURCE_DIR) + "/tests/fixtures/patterncheck/";
    int status;
    std::string out = run("--category zako " + fx + "refused", &status);
    EXPECT_EQ(status, 1) << out;
    DIR *d = opendir((fx + "refused").c_str());
    ASSERT_TRUE(d);
    int files = 0;
    while (struct dirent *ent = readdir(d)) {
        std::string name = ent->d_name;
        // The length test must come first: for "." the size minus 4 would wrap around and substr
        // would throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".xml")
            continue;
        char why[256];
        EXPECT_FALSE(checkBarrage((fx + "refused/" + name).c_str(), why, sizeof(why))) << name;
        std::string line = rowOf(out, "refused/" + name, "-", "-");
        EXPECT_NE(line.find(std::string("FAIL   -- ") + why), std::string::npos) << line;
        files++;
    }
    closedir(d);
    // A refused file counts as one run and one problem, whatever its category.
    EXPECT_NE(out.find(std::to_string(files) + " runs, " + std::to_string(files) + " problems"),
              std::string::npos)
        << out;

    out = run(fx + "boss", &status);
    EXPECT_EQ(status, 0) << out;

    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char tmpl[] = "/tmp/vortuxe-check-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string empty = std::string(tmpl) + "/middle";
    mkdir(empty.c_str(), 0755);
    out = run(empty, &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("middle/ "), std::string::npos) << out;
    EXPECT_NE(out.find("no .xml files"), std::string::npos) << out;
    system((std::string("rm -rf ") + tmpl).c_str());

    // The same file passed above within the whole boss folder; only the lowered budget makes its
    // 40 calls a problem.
    out = run("--budget 2 " + fx + "boss/forever.xml", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("its slowest step makes 40 calls, beyond 2"), std::string::npos) << out;
}

// The design rules and the likeness table, one small pattern per rule: each
// breaks its own rule, and the fair one breaks none.
TEST(Check, RulesAndLikeness)
{
    const std::string fx = std::string(VORTUXE_SOURCE_DIR) + "/tests/fixtures/barrage/rules/";
    int status;
    std::string out = run("--quiet --rules --likeness 0.97 " + fx + "zako " + fx + "boss", &status);
    EXPECT_EQ(status, 1) << out;
    struct {
        const char *file, *want, *notWant;
    } cases[] = {
        {"zako/fair.xml", " ok   fired 3/5/7 ", "--"},
        {"zako/diver.xml", "aims at the ship from 0 px", "wall"},
        {"zako/flat.xml", "rank 1.0 is hardly faster than rank 0", "aims"},
        {"zako/flat.xml", "rank 1.0 fires hardly more than rank 0", "aims"},
        {"zako/solid-wall.xml", "a wall with no way through", "aims"},
        {"boss/column.xml", "spots of the lower field are never swept at rank 1.0", "wall"},
    };
    for (auto &c : cases) {
        std::string line = rowOf(out, c.file, "rules", "0-1");
        EXPECT_NE(line.find(c.want), std::string::npos) << c.file << ": " << line << "\n" << out;
        // The unwanted text shows that a pattern breaks no neighbouring rule; for the fair one,
        // "--" would mark any problem at all.
        EXPECT_EQ(line.find(c.notWant), std::string::npos) << c.file << ": " << line;
    }
    // A copy is as alike as can be; the one pair is the one likeness problem.
    EXPECT_NE(out.find("zako/fair-copy.xml               1.000 zako/fair.xml"), std::string::npos)
        << out;
    EXPECT_NE(out.find("highest 1.000 (limit 0.97)"), std::string::npos) << out;

    // Without the options neither the rules nor the table are reported.
    out = run("--quiet " + fx + "zako", &status);
    // The fixture path itself contains "rules", so this also requires that rows name a file by its
    // last folder only.
    EXPECT_EQ(out.find("rules"), std::string::npos) << out;
    EXPECT_EQ(out.find("likeness"), std::string::npos) << out;
}
