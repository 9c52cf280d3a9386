// End to end through the headless driver: the start-up frame shows the
// title letters and the logo, and the title scene shows the letters.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <SDL.h>

static std::string runSim(const std::string &args)
{
    std::string cmd = std::string(VORTUXE_EMULATOR VORTUXE_RUN_DIR) + "/vortuxe-sim " + args + " 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char line[512];
    while (fgets(line, sizeof(line), p))
        out += line;
    int rc = pclose(p);
    out += "exit " + std::to_string(WEXITSTATUS(rc)) + "\n";
    return out;
}

// Loads a dumped frame as 32-bit pixels.
static SDL_Surface *loadFrame(const std::string &path)
{
    SDL_Surface *bmp = SDL_LoadBMP(path.c_str());
    if (!bmp)
        return NULL;
    SDL_Surface *fmt = SDL_CreateRGBSurface(0, 1, 1, 32, 0xff0000, 0xff00, 0xff, 0);
    SDL_Surface *s = SDL_ConvertSurface(bmp, fmt->format, 0);
    SDL_FreeSurface(fmt);
    SDL_FreeSurface(bmp);
    return s;
}

// Counts pixels of the rectangle that differ from the given colour as the
// 16-bit display shows it (5-6-5 bits, dumped without the low bits).
static int countOther(SDL_Surface *s, int x0, int y0, int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
    int n = 0;
    r &= ~7;
    g &= ~3;
    b &= ~7;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            Uint32 px = ((Uint32 *)((Uint8 *)s->pixels + y * s->pitch))[x];
            Uint8 pr, pg, pb;
            SDL_GetRGB(px, s->format, &pr, &pg, &pb);
            if (pr != r || pg != g || pb != b)
                n++;
        }
    return n;
}

TEST(Sim, StartUpFrameAndTitle)
{
    std::string dir = std::string(VORTUXE_RUN_DIR) + "/sim-spine";
    system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
    std::string intro = dir + "/intro.bmp", title = dir + "/title.bmp";
    std::string out = runSim("--steps 40 --dump 0:" + intro + " --dump 40:" + title);
    ASSERT_NE(out.find("exit 0"), std::string::npos) << out;
    ASSERT_NE(out.find("status TITLE"), std::string::npos) << out;

    SDL_Surface *s = loadFrame(intro);
    ASSERT_TRUE(s) << out;
    ASSERT_EQ(s->w, 320);
    // The loading screen is white with the letters at row 48 and the logo
    // further down; the full bar is light grey.
    EXPECT_GT(countOther(s, 0, 48, 320, 22, 255, 255, 255), 100) << "title letters";
    EXPECT_GT(countOther(s, 0, 96, 320, 56, 255, 255, 255), 100) << "logo";
    EXPECT_EQ(countOther(s, 0, 0, 320, 40, 255, 255, 255), 0) << "white above the letters";
    SDL_FreeSurface(s);

    s = loadFrame(title);
    ASSERT_TRUE(s);
    // Letters sit at screen row 8 over the play field (x 80 ... 239).
    int letters = 0;
    for (int n = 0; n < 7; n++)
        if (countOther(s, 81 + 23 * n, 8, 22, 22, 223, 223, 217) > 20)
            letters++;
    EXPECT_EQ(letters, 7);
    SDL_FreeSurface(s);
}

TEST(Sim, HelpDocumentsTheDriver)
{
    std::string out = runSim("--help");
    EXPECT_NE(out.find("--dump STEP:FILE"), std::string::npos);
    EXPECT_NE(out.find("Input script"), std::string::npos);
    EXPECT_NE(out.find("exit 0"), std::string::npos);
}

// The driver's runs (invincible ones included) never reach the player's
// preference file: it writes one only where --pref says.
TEST(Sim, WritesAPreferenceFileOnlyWhenAsked)
{
    char tmpl[] = "/tmp/vortuxe-simpref-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string dir = tmpl, data = dir + "/data";
    std::string links = "mkdir -p " + data + " " + dir + "/home";
    for (const char *sub : {"images", "sounds", "musics", "zako", "middle", "boss"})
        links += std::string(" && ln -s ") + VORTUXE_RUN_DIR + "/data/" + sub + " " + data + "/" + sub;
    ASSERT_EQ(system(links.c_str()), 0);
    std::string common = " --data " + data + " --start 0 --invincible --steps 100";
    const char *was = getenv("HOME");
    std::string oldHome = was ? was : "";
    setenv("HOME", (dir + "/home").c_str(), 1);

    std::string out = runSim(common);
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    EXPECT_NE(system(("test -e " + data + "/vortuxe.prf").c_str()), 0) << "wrote the data folder's file";
    EXPECT_NE(system(("test -e " + dir + "/home/.vortuxe/vortuxe.prf").c_str()), 0) << "wrote at home";

    out = runSim(common + " --pref " + dir + "/mine.prf");
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    EXPECT_EQ(system(("test $(stat -c %s " + dir + "/mine.prf) = 464").c_str()), 0) << out;
    EXPECT_NE(system(("test -e " + data + "/vortuxe.prf").c_str()), 0);
    setenv("HOME", oldHome.c_str(), 1);
    system(("rm -rf " + dir).c_str());
}

// The measured scenes: the empty stage stays empty, the crowded one fills
// up, and --count-from counts the passes it wraps in the marks.
TEST(Sim, MeasuredScenesAndCountedPasses)
{
    std::string out = runSim("--empty --steps 40 --count-from 30");
    ASSERT_NE(out.find("exit 0"), std::string::npos) << out;
    EXPECT_NE(out.find("counted passes 10 live 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status IN_GAME score 0 left 2 scene 0 foes 0"), std::string::npos) << out;

    out = runSim("--crowd --steps 200 --count-from 100");
    ASSERT_NE(out.find("exit 0"), std::string::npos) << out;
    size_t at = out.find("counted passes 100 live ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GT(atoi(out.c_str() + at + strlen("counted passes 100 live ")), 100) << out;

    out = runSim("--crowd --empty");
    EXPECT_NE(out.find("run alone"), std::string::npos) << out;
    EXPECT_EQ(out.find("exit 0"), std::string::npos) << out;
}
