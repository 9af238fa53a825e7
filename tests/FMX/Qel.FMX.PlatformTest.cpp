/*
 * Covers the platform service registry: adding, replacing, swapping, removing and looking up by
 * interface. Two small interfaces with different identifiers serve as the wanted and the unrelated
 * service, and each TFmxTestService carries a number that tells which instance is registered. The
 * registry outlives a single test, so the fixture removes the service after every one.
 */
#include <gtest/gtest.h>

#include "Qel.FMX.Platform.h"

class IFmxTestService : public virtual IInterface
{
    QEL_INTERFACE(IFmxTestService, "{0F0F0F0F-1111-4222-8333-444444444444}")
public:
    virtual int Id() = 0;
};

class IFmxTestUnrelated : public virtual IInterface
{
    QEL_INTERFACE(IFmxTestUnrelated, "{0E0E0E0E-1111-4222-8333-444444444444}")
};

class TFmxTestService final : public IFmxTestService
{
public:
    explicit TFmxTestService(int AId) : FId(AId) {}
    int Id() override { return FId; }

private:
    int FId;
};

class TFmxTestUnrelated final : public IFmxTestUnrelated
{
};

namespace {
// Looks the service up afresh on each call and gives 0 when there is none, so the tests register
// only numbers other than 0.
int RegisteredId()
{
    std::shared_ptr<IFmxTestService> service;
    return PlatformServiceSupports(service) ? service->Id() : 0;
}

class PlatformServices : public ::testing::Test
{
protected:
    // Also runs when a test registered nothing, which relies on removal of an absent service being
    // ignored.
    void TearDown() override { PlatformServiceRemove(IFmxTestService::IID()); }
};

TEST_F(PlatformServices, RemoveOfAbsentServiceIsIgnored)
{
    EXPECT_NO_THROW(PlatformServiceRemove(IFmxTestService::IID()));
    EXPECT_FALSE(PlatformServiceSupports(IFmxTestService::IID()));
}

TEST_F(PlatformServices, ReplaceAddsWhenAbsentAndReplacesWhenPresent)
{
    PlatformServiceReplace(IFmxTestService::IID(), std::make_shared<TFmxTestService>(1));
    EXPECT_EQ(RegisteredId(), 1);
    PlatformServiceReplace(IFmxTestService::IID(), std::make_shared<TFmxTestService>(2));
    EXPECT_EQ(RegisteredId(), 2);
    // Adding is strict where replacing is not: a second add raises, and service 2 must stay in
    // place.
    EXPECT_THROW(PlatformServiceAdd<IFmxTestService>(std::make_shared<TFmxTestService>(3)),
                 EListError);
    EXPECT_EQ(RegisteredId(), 2);
}

TEST_F(PlatformServices, SwapHandsBackThePreviousService)
{
    // Starts out filled, so that the null check below proves the swap cleared it.
    std::shared_ptr<IInterface> previous = std::make_shared<TFmxTestUnrelated>();
    EXPECT_TRUE(PlatformServiceSwap(IFmxTestService::IID(), std::make_shared<TFmxTestService>(1),
                                    previous));
    EXPECT_EQ(previous, nullptr); // none before
    EXPECT_EQ(RegisteredId(), 1);

    EXPECT_TRUE(PlatformServiceSwap(IFmxTestService::IID(), std::make_shared<TFmxTestService>(2),
                                    previous));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<IFmxTestService>(previous)->Id(), 1);
    EXPECT_EQ(RegisteredId(), 2);

    // The object does not implement the interface of the given identifier. The swap must refuse
    // it, clear "previous" and leave service 2 registered.
    EXPECT_FALSE(PlatformServiceSwap(IFmxTestService::IID(), std::make_shared<TFmxTestUnrelated>(),
                                     previous));
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(RegisteredId(), 2);
}

TEST_F(PlatformServices, OneRegistryIsNotTheOther)
{
    PlatformServiceAdd<IFmxTestService>(std::make_shared<TFmxTestService>(5));
    std::shared_ptr<IFmxTestService> found;
    // The interface is known to the platform registry only; TQelServices must not find it.
    EXPECT_FALSE(TQelServices::Supports(found));
    EXPECT_EQ(RegisteredId(), 5);
}
} // namespace
