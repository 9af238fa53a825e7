/*
 * Checks the dialog button type with its conversions, the grouping of modal results, and that
 * opening a target goes through a replaceable handler.
 */
#include <gtest/gtest.h>

#include "Qel.Shell.h"
#include "Qel.UITypes.h"

namespace {
TEST(UITypes, DialogButtons)
{
    // A bare button value converts implicitly, which lets lists mix plain and extended buttons.
    const TMsgDlgBtnEx plain = TMsgDlgBtn::mbYes;
    EXPECT_EQ(plain.DlgBtn, TMsgDlgBtn::mbYes);
    EXPECT_TRUE(plain.Caption.isEmpty());
    EXPECT_EQ(plain.Timeout, 0);
    const TMsgDlgBtnEx timed =
        TMsgDlgBtnEx::WithCaption(TMsgDlgBtn::mbOK, QStringLiteral("Go")).SetTimeout(5);
    EXPECT_EQ(timed.Caption, QStringLiteral("Go"));
    EXPECT_EQ(timed.Timeout, 5);

    // The value 20 must drop out when the list is reduced to a set.
    const TMsgDlgButtons set = TMsgDlgBtnEx::ArrayToSet(
        {TMsgDlgBtn::mbYes, TMsgDlgBtnEx::Create(TMsgDlgBtn::mbNo, QStringLiteral("No way"), 3),
         TMsgDlgBtnEx(static_cast<TMsgDlgBtn>(20))});
    EXPECT_EQ(set, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
}

TEST(UITypes, ResultsAndCaptions)
{
    for (const TModalResult r : {mrOk, mrYes, mrContinue, mrAll, mrYesToAll})
        EXPECT_TRUE(IsPositive(r)) << r;
    for (const TModalResult r : {mrNone, mrCancel, mrNo, mrAbort, mrNoToAll, mrClose})
        EXPECT_FALSE(IsPositive(r)) << r;
    EXPECT_EQ(MsgDlgTypeCaption(TMsgDlgType::mtConfirmation), QStringLiteral("Confirmation"));
    EXPECT_EQ(MsgDlgTypeCaption(TMsgDlgType::mtCustom), QString());
}

TEST(Shell, EmptyTargetNeverReachesTheShell)
{
    QStringList opened;
    // The handler holds a reference to opened, so it has to be removed before this test ends.
    qel::SetShellOpenHandler([&](const QString &ATarget) {
        opened << ATarget;
        return true;
    });
    EXPECT_FALSE(ShellOpen(QString()));
    // The blank must arrive unchanged, without being encoded.
    EXPECT_TRUE(OpenURL(QStringLiteral("https://example.com/a b")));
    qel::SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.com/a b")});
}
} // namespace
