#pragma once

#include <QString>

#include "Qel.SysUtils.h"

// Base of a program's application core: the one object that starts the program, registers its
// services and shuts it down. The program's core overrides the virtual operations and gives its
// own static Run.
class TQelCore : public virtual IInterface
{
public:
    TQelCore() = default;
    ~TQelCore() override = default;
    Q_DISABLE_COPY_MOVE(TQelCore)

    // Start-up; false stops the start.
    virtual bool Initialize() { return true; }
    // Shut-down (the spelling is the library's).
    virtual bool Finallize() { return true; }
    static void Run() {}
    // The environment's product name.
    static QString ApplicationTitle();
};
