/*
 * Checks two kinds of validator. Value validators are held through shared pointers to an
 * interface: the base accepts any tested value, and a descendant adds its own rule and message.
 * The other kind carries an enabled flag and tells its descendant when that flag really changes.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QObject>

#include "Qel.Validator.h"

namespace {
// Counts its own release and rejects empty texts after the base accepted them.
class TNotEmpty final : public TQelValueValidator
{
public:
    TNotEmpty(QObject *AOwner, bool &AReleased) : TQelValueValidator(AOwner), FReleased(AReleased)
    {
    }
    ~TNotEmpty() override { FReleased = true; }
    bool Validate(const QVariant &AValue, QString &AMessage) override
    {
        // The base goes first, so a rejection from it keeps its own message.
        if (!TQelValueValidator::Validate(AValue, AMessage))
            return false;
        if (!AValue.toString().isEmpty())
            return true;
        AMessage = QStringLiteral("Value required");
        return false;
    }

private:
    // A reference to the caller's flag, since the destructor writes it when the object itself is
    // going. The flag must outlive the validator.
    bool &FReleased;
};

class TCountingValidator final : public TQelCustomValidator
{
public:
    bool IsValid() override { return true; }
    bool Validate() override { return true; }
    int Changes = 0;

protected:
    void EnabledChanged() override { ++Changes; }
};
} // namespace

TEST(ValueValidator, BaseAcceptsAndLeavesTheMessage)
{
    TQelValueValidator base;
    QString message = QStringLiteral("unchanged");
    EXPECT_TRUE(base.Validate(QVariant(), message));
    EXPECT_TRUE(base.Validate(QStringLiteral("x"), message));
    EXPECT_EQ(message, QStringLiteral("unchanged"));
}

TEST(ValueValidator, LastReferenceReleasesItEvenWithAnOwner)
{
    // The owner is recorded but must not delete the validator. If it did, the object would be
    // released twice, by the owner and by the last shared pointer.
    QObject owner;
    bool released = false;
    std::shared_ptr<IValueValidate> validator = std::make_shared<TNotEmpty>(&owner, released);
    QString message;
    EXPECT_FALSE(validator->Validate(QString(), message));
    EXPECT_EQ(message, QStringLiteral("Value required"));
    EXPECT_EQ(static_cast<TQelValueValidator *>(validator.get())->Owner(), &owner);
    std::shared_ptr<IValueValidate> second = validator;
    validator.reset();
    EXPECT_FALSE(released);
    second.reset();
    EXPECT_TRUE(released);
}

TEST(CustomValidator, EnabledChangedOnlyOnADifferentValue)
{
    TCountingValidator validator;
    EXPECT_TRUE(validator.Enabled());
    // Enabled is already true, so this must not notify.
    validator.SetEnabled(true);
    EXPECT_EQ(validator.Changes, 0);
    validator.SetEnabled(false);
    EXPECT_FALSE(validator.Enabled());
    EXPECT_EQ(validator.Changes, 1);
    // Setting it by property name must take the same path as SetEnabled, notification included.
    validator.setProperty("Enabled", true);
    EXPECT_TRUE(validator.Enabled());
    EXPECT_EQ(validator.Changes, 2);
}
