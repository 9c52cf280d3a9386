// STUB: replaced by the foe work.
#include "foecommand.h"
// The base runner gets the parser and owner keeps the foe pointer; the empty destructor does not
// free that foe.
FoeCommand::FoeCommand(BulletMLParser *p, struct foe *f) : BulletMLRunner(p), owner(f) {}
FoeCommand::FoeCommand(BulletMLState *s, struct foe *f) : BulletMLRunner(s), owner(f) {}
FoeCommand::~FoeCommand() {}
double FoeCommand::getBulletDirection() { return 0; }
double FoeCommand::getAimDirection() { return 0; }
double FoeCommand::getBulletSpeed() { return 0; }
double FoeCommand::getDefaultSpeed() { return 1; }
double FoeCommand::getRank() { return 0; }
void FoeCommand::createSimpleBullet(double, double) {}
// The state passed in is this function's to free. No bullet takes it over, so it is deleted at
// once; without that it would leak.
void FoeCommand::createBullet(BulletMLState *s, double, double) { delete s; }
int FoeCommand::getTurn() { return 0; }
void FoeCommand::doVanish() {}
void FoeCommand::doChangeDirection(double) {}
void FoeCommand::doChangeSpeed(double) {}
void FoeCommand::doAccelX(double) {}
void FoeCommand::doAccelY(double) {}
double FoeCommand::getBulletSpeedX() { return 0; }
double FoeCommand::getBulletSpeedY() { return 0; }
