/*
 * Checks that the factory keeps one model per exact class, makes it on first request and refreshes
 * or drops them all together, and that a model's state changes run its clear hook. The models here
 * only count how often the two protected hooks are reached.
 */
#include <gtest/gtest.h>

#include "Shopify.Model.h"

namespace {
class TCountingModel : public TModelBase
{
public:
    int Refreshes = 0;
    int Clears = 0;

protected:
    void DoRefresh(const TModelArgs &) override { ++Refreshes; }
    void DoClear() override { ++Clears; }
};
// Adds nothing, but as a derived class it shows that a lookup goes by exact class and not by what
// a model can be cast to.
class TOtherModel : public TCountingModel
{
};

class ModelFactory : public ::testing::Test
{
protected:
    TModelFactory FFactory;
};

TEST_F(ModelFactory, GivesOneModelPerClass)
{
    // Passing false looks a model up without creating it.
    EXPECT_EQ(FFactory.ModelOf<TCountingModel>(false), nullptr);
    EXPECT_EQ(FFactory.Count(), 0);
    TCountingModel *first = FFactory.ModelOf<TCountingModel>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FFactory.ModelOf<TCountingModel>(), first);
    EXPECT_EQ(FFactory.ModelOf<TCountingModel>(false), first);
    TOtherModel *other = FFactory.ModelOf<TOtherModel>();
    EXPECT_NE(static_cast<TCountingModel *>(other), first);
    EXPECT_TRUE(FFactory.Contains<TOtherModel>());

    std::unique_ptr<TModelAbstract> second = std::make_unique<TCountingModel>();
    // Add takes the pointer by reference and empties it only when it accepts the model.
    EXPECT_FALSE(FFactory.Add(second));
    EXPECT_NE(second, nullptr) << "the caller keeps a model of a class registered already";
    EXPECT_EQ(FFactory.ModelOf<TCountingModel>(), first);

    // Removal goes by class: this object was never registered, yet the entry of its class
    // disappears.
    FFactory.Remove(second.get());
    EXPECT_FALSE(FFactory.Contains<TCountingModel>());
    EXPECT_TRUE(FFactory.Contains<TOtherModel>());
}

TEST_F(ModelFactory, RefreshAllRefreshesEveryModel)
{
    TCountingModel *a = FFactory.ModelOf<TCountingModel>();
    TOtherModel *b = FFactory.ModelOf<TOtherModel>();
    FFactory.RefreshAll();
    FFactory.RefreshAll();
    // The counters are read before Clear, because the factory owns the models.
    EXPECT_EQ(a->Refreshes, 2);
    EXPECT_EQ(b->Refreshes, 2);
    FFactory.Clear();
    EXPECT_EQ(FFactory.Count(), 0);
}

TEST(ModelBase, ReturningToEmptyClearsOnce)
{
    TCountingModel m;
    EXPECT_TRUE(TModelStateHelper::IsEmpty(m.State()));
    // The model is empty already, so this is no change and clears nothing.
    m.SetState(TModelState::Empty);
    EXPECT_EQ(m.Clears, 0);
    m.SetState(TModelState::Working);
    EXPECT_TRUE(TModelStateHelper::IsWorking(m.State()));
    m.SetState(TModelState::Done);
    m.SetState(TModelState::Empty);
    // Of these two calls only the first changes the state, hence a single clear.
    m.SetState(TModelState::Empty);
    EXPECT_EQ(m.Clears, 1);
}
} // namespace
