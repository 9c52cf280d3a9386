// The command line of the game: a table of options, each stored in the
// global it sets.
#ifndef OPTIONS_H
#define OPTIONS_H

// parseOptions returns this when the game is to start.
#define OPTIONS_PLAY -1

// Reads argv[1...]: sets replayArg, videoScale and fullScreen. --help and
// --version print and return 0; a bad option or value prints one line
// naming it and the usage line on stderr and returns 2; otherwise returns
// OPTIONS_PLAY.
int parseOptions(int argc, char **argv);
// Set by --records: print the player's records and exit.
extern int recordsArg;

#endif
