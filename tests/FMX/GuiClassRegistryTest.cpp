/*
 * Checks that the class registry creates GUI objects from a class name under the given parent, and
 * answers null when the name is unknown or the object is not of the requested type.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Menus.h"
#include "Qel.FMX.Registration.h"

namespace {
TEST(GuiClassRegistry, CreatesARegisteredClassWithItsParent)
{
    // Each test registers the classes itself, so it can run alone or in any order.
    qel::RegisterFMXClasses();
    QWidget parent;
    QObject *object =
        qel::TClassRegistry::Instance().Create(QStringLiteral("TQelMenuBar"), &parent);
    ASSERT_NE(qobject_cast<TQelMenuBar *>(object), nullptr);
    EXPECT_EQ(object->parent(), &parent);

    QObject owner;
    auto *book = qel::TClassRegistry::Instance().CreateAs<TQelStyleBook>(
        QStringLiteral("TQelStyleBook"), &owner);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->parent(), &owner);
}

TEST(GuiClassRegistry, UnknownNameOrWrongClassGivesNothing)
{
    qel::RegisterFMXClasses();
    auto &registry = qel::TClassRegistry::Instance();
    EXPECT_EQ(registry.Create(QStringLiteral("TNoSuchFrame")), nullptr);
    EXPECT_EQ(registry.Create(QString()), nullptr);
    // CreateAs also checks the type: a name for a class that is not a TQelMenuBar gives null, not
    // a wrongly typed pointer.
    EXPECT_EQ(registry.CreateAs<TQelMenuBar>(QStringLiteral("TQelStyledControl")), nullptr);
    EXPECT_FALSE(registry.IsRegistered(QStringLiteral("TNoSuchFrame")));
}
} // namespace
