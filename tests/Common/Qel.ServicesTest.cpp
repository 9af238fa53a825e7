/*
 * Checks a registry that maps interface GUIDs to shared objects, first through local TQelServices
 * instances and then through the static Add, Supports and Remove. The two small interfaces have
 * different GUIDs and one implementing class each, so a test can offer an object that does or does
 * not fit the GUID it is registered under. Registrations made through the static calls last from
 * one call to the next, so the test that uses them removes what it added.
 */
#include <gtest/gtest.h>

#include "Qel.Services.h"

// Outside the unnamed namespace so that the class name in the message is plain.
class ITestGreeter : public virtual IInterface
{
    QEL_INTERFACE(ITestGreeter, "{11111111-2222-4333-8444-555555555555}")
public:
    virtual QString Greet() = 0;
};

class ITestOther : public virtual IInterface
{
    QEL_INTERFACE(ITestOther, "{AAAAAAAA-2222-4333-8444-555555555555}")
};

class TTestGreeter final : public ITestGreeter
{
public:
    explicit TTestGreeter(QString AName) : FName(std::move(AName)) {}
    QString Greet() override { return FName; }

private:
    QString FName;
};

// The name of this class is part of an expected message further down, so renaming it means
// changing that text too.
class TTestOther final : public ITestOther
{
};

namespace {
TEST(Services, RegisterLookUpRemove)
{
    TQelServices services;
    const auto greeter = std::make_shared<TTestGreeter>(QStringLiteral("first"));
    services.AddService(ITestGreeter::IID(), greeter);
    EXPECT_TRUE(services.SupportsService(ITestGreeter::IID()));
    std::shared_ptr<ITestGreeter> found;
    ASSERT_TRUE(services.SupportsService(found));
    EXPECT_EQ(found->Greet(), QStringLiteral("first"));
    // The pointers are compared, so the lookup must return the very object that was added.
    EXPECT_EQ(services.GetService(ITestGreeter::IID()), greeter);

    services.RemoveService(ITestGreeter::IID());
    services.RemoveService(ITestGreeter::IID()); // absent: nothing happens
    EXPECT_FALSE(services.SupportsService(ITestGreeter::IID()));
    EXPECT_THROW(services.GetService(ITestGreeter::IID()), EListError);
}

TEST(Services, SecondRegistrationFailsAndKeepsTheFirst)
{
    TQelServices services;
    services.AddService(ITestGreeter::IID(),
                        std::make_shared<TTestGreeter>(QStringLiteral("first")));
    try {
        services.AddService(ITestGreeter::IID(),
                            std::make_shared<TTestGreeter>(QStringLiteral("second")));
        // Reached only when no exception came; without it a second registration that succeeds
        // would skip the catch block unnoticed.
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("Service {11111111-2222-4333-8444-555555555555} already registered"));
    }
    std::shared_ptr<ITestGreeter> found;
    // ASSERT rather than EXPECT, because found is dereferenced next.
    ASSERT_TRUE(services.SupportsService(found));
    EXPECT_EQ(found->Greet(), QStringLiteral("first"));
}

TEST(Services, ObjectWithoutTheInterfaceIsRefused)
{
    TQelServices services;
    try {
        services.AddService(ITestGreeter::IID(), std::make_shared<TTestOther>());
        FAIL();
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class TTestOther does not support interface "
                                              "{11111111-2222-4333-8444-555555555555}"));
    }
    EXPECT_FALSE(services.SupportsService(ITestGreeter::IID()));
    EXPECT_THROW(services.AddService(ITestGreeter::IID(), nullptr), EArgumentNilException);
    EXPECT_FALSE(services.SupportsService(ITestGreeter::IID()));
}

TEST(Services, GlobalSupportsUnknownGuidGivesNil)
{
    // Starts non-null, so the null check below proves that a failed lookup clears the variable.
    std::shared_ptr<IInterface> out = std::make_shared<TTestOther>();
    EXPECT_FALSE(TQelServices::Supports(QUuid::createUuid(), out));
    EXPECT_EQ(out, nullptr);
    TQelServices::Remove(QUuid::createUuid());

    TQelServices::Add<ITestGreeter>(std::make_shared<TTestGreeter>(QStringLiteral("g")));
    std::shared_ptr<ITestGreeter> found;
    EXPECT_TRUE(TQelServices::Supports(found));
    TQelServices::Remove(ITestGreeter::IID());
    // found still holds the greeter from the lookup before, so this call has to reset it.
    EXPECT_FALSE(TQelServices::Supports(found));
    EXPECT_EQ(found, nullptr);
}
} // namespace
