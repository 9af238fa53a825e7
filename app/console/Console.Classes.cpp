/*
 * Registers the console view under its class name as key.
 */
#include "Console.Classes.h"

#include "Child.GraphQL.h"

void RegisterConsoleClasses()
{
    RegisterFrameClass<TChildGraphQL>(QStringLiteral("TChildGraphQL"));
}
