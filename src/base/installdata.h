// Finding the data of an installed game: the program in PREFIX/bin, its
// data in PREFIX/share/vortuxe/data, whatever the working directory.
#ifndef INSTALLDATA_H
#define INSTALLDATA_H

// 1 when datapath names a folder holding the game's images.
int haveData(void);

#define DATA_RUN_DIR 0   // data/ beside the program
#define DATA_INSTALLED 1 // the installed data folder

// Points datapath at the data beside the real program file exe (links
// resolved): exe's folder + "data/" (a run directory), else the installed
// folder relative to it. Returns DATA_RUN_DIR or DATA_INSTALLED, or -1
// with datapath unchanged.
int findDataFrom(const char *exe);

// findDataFrom the running program (/proc/self/exe). An installed game
// keeps its preference file in the player's folder, even where its data
// folder happens to be writable (root, a prefix in HOME).
int findInstalledData(void);

#endif
