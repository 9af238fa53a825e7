/*
 * Takes the application title from the product name in the environment.
 */
#include "Qel.App.Core.h"

#include "Qel.Environment.h"

QString TQelCore::ApplicationTitle()
{
    return AppEnvironment().ProductName();
}
