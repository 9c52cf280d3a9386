// The BulletML runner bound to one record of the foe pool: converts the
// library's degrees and speeds to the record's integer fields and back.
#ifndef FOECOMMAND_H
#define FOECOMMAND_H

#include <bulletml/bulletmlparser.h>
#include <bulletml/bulletmlrunner.h>

struct foe;

// Calls from the library into the runners (steps excepted): the pattern
// checker's measure of the work a pattern makes.
extern long runnerCalls;

// A BulletML speed as 1/256 pixel per step, (int)(s * 800.0) saturated at
// 256 pixels either way, 0 for NaN.
int toSpeed(double s);

class FoeCommand : public BulletMLRunner {
  public:
    FoeCommand(BulletMLParser *parser, struct foe *f);
    FoeCommand(BulletMLState *state, struct foe *f);
    virtual ~FoeCommand();

    virtual double getBulletDirection();
    virtual double getAimDirection();
    virtual double getBulletSpeed();
    virtual double getDefaultSpeed();
    virtual double getRank();
    virtual double getRand();
    virtual void createSimpleBullet(double direction, double speed);
    virtual void createBullet(BulletMLState *state, double direction, double speed);
    virtual int getTurn();
    virtual void doVanish();
    virtual void doChangeDirection(double d);
    virtual void doChangeSpeed(double s);
    virtual void doAccelX(double sx);
    virtual void doAccelY(double sy);
    virtual double getBulletSpeedX();
    virtual double getBulletSpeedY();

  private:
    struct foe *owner;
};

#endif
