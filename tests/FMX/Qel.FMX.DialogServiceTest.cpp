/*
 * Exercises the replaceable dialog function and the application-wide exception handler. Both are
 * global hooks, so a test that installs one takes it out again before its captured locals go out
 * of scope.
 */
#include <gtest/gtest.h>

#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Platform.Application.h"

namespace {
TEST(DialogService, TheReplacedFunctionAnswers)
{
    std::vector<qel::TDialogRequest> shown;
    // The lambda holds a reference to the local list, so the previous function must be put back
    // before the test ends.
    const auto previous = qel::SetDialogFunction([&](const qel::TDialogRequest &ARequest) {
        shown.push_back(ARequest);
        return mrYes;
    });
    qel::ShowMessage(QStringLiteral("hello"));
    qel::TDialogRequest ask;
    ask.Message = QStringLiteral("Sure?");
    ask.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    EXPECT_EQ(qel::ShowDialog(ask), mrYes);
    qel::SetDialogFunction(previous);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Message, QStringLiteral("hello"));
    EXPECT_EQ(shown[1].Buttons.size(), 2u);
}

TEST(DialogService, StandardBoxOffscreenAnswersWithTheDefault)
{
    qel::TDialogRequest ask;
    ask.Message = QStringLiteral("Nobody can press this");
    ask.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel};
    ask.DefaultButton = TMsgDlgBtn::mbCancel;
    // The answer must be mrCancel, the default, although mbYes comes first in the button list.
    EXPECT_EQ(qel::ShowDialog(ask), mrCancel);
}

TEST(AppExceptionHandler, GetsSenderAndException)
{
    // With no handler installed the call reports false, so this check has to come before the
    // installation.
    EXPECT_FALSE(qel::HandleAppException(nullptr, std::runtime_error("none installed")));
    QObject sender;
    QString seen;
    qel::SetAppExceptionHandler([&](QObject *ASender, const std::exception &E) {
        seen = QString::fromLatin1(ASender->metaObject()->className()) + QLatin1Char(':') +
               QString::fromUtf8(E.what());
        // Thrown after "seen" is set: the call below must still return true and let nothing
        // escape.
        throw std::logic_error("a failing handler is contained");
    });
    EXPECT_TRUE(qel::HandleAppException(&sender, std::runtime_error("boom")));
    qel::SetAppExceptionHandler(nullptr);
    EXPECT_EQ(seen, QStringLiteral("QObject:boom"));
}
} // namespace
