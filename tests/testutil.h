// Shared set-up for the tests: the virtual clock, the scripted keys and a
// display opened on SDL's dummy driver with the built data. Tests reach the
// display's SDL side (surfaces, key codes) through the video.h it includes.
#ifndef TESTUTIL_H
#define TESTUTIL_H

#include <functional>
#include <string>

#include "platform/input.h"
#include "platform/video.h"
#include "virtualclock.h"

// Points datapath at the run directory's data folder, with no preference
// file (defaults, nothing written).
void useRunData(void);
// Angle tables and display on the dummy driver, virtual clock, run data.
// Safe to call more than once.
void bootDisplay(void);

// A fresh folder "/tmp/vortuxe-TAG-XXXXXX".
std::string makeTempDir(const char *tag);
// Writes text to path; a failure fails the test.
void writeFile(const std::string &path, const std::string &text);

// BulletML texts for the pattern tests: a document around body, a top
// action around body, a top action firing one bullet at direction expr.
std::string bulletmlDoc(const std::string &body);
std::string bulletmlTop(const std::string &body);
std::string bulletmlFire(const std::string &expr);

// Runs body in a child process that cannot write where the file modes say
// no: as "nobody" when the tests run as root, after handing it the folder
// own (which body then fills). The child's failures are printed by the
// child. Returns 0 when it passed, 1 when it failed, 77 when no plain user
// could be taken.
int asPlainUser(const char *own, const std::function<void()> &body);
// asPlainUser as a test step: the test fails when the child failed and is
// skipped when no plain user could be taken.
void expectAsPlainUser(const char *own, const std::function<void()> &body);

// Runs body in a child with a small tmpfs of its own mounted on mnt (a
// mount namespace: root, or a user namespace where the system allows it);
// the test fails when the child failed and is skipped where no tmpfs can
// be mounted.
void onSmallTmpfs(const char *mnt, const char *opts, const std::function<void()> &body);

#endif
