#include <map>

#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include "LayoutCheck.h"
#include "Qel.PathIcons.h"

namespace {
// The button styles of the style sheet that paint a background of their own, by name: the
// rules that name one style alone, without a state, and give it a colour.
std::map<QString, QString> ColouredButtonStyles(const QString &ASheet)
{
    QString sheet = ASheet;
    sheet.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"),
                                    QRegularExpression::DotMatchesEverythingOption));
    static const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{([^}]*)\})"));
    static const QRegularExpression alone(QStringLiteral(R"re(^\*\[styleLookup="([^"]+)"\]$)re"));
    static const QRegularExpression colour(QStringLiteral(R"(background-color:\s*([^;]+);)"));
    std::map<QString, QString> styles;
    for (const QRegularExpressionMatch &match : rule.globalMatch(sheet)) {
        const QRegularExpressionMatch fill = colour.match(match.captured(2));
        if (!fill.hasMatch() || fill.captured(1).trimmed() == QLatin1String("transparent"))
            continue;
        for (const QString &selector : match.captured(1).split(QLatin1Char(','))) {
            const QRegularExpressionMatch name = alone.match(selector.trimmed());
            if (name.hasMatch() && name.captured(1).contains(QLatin1String("button")))
                styles[name.captured(1)] = fill.captured(1).trimmed();
        }
    }
    return styles;
}

// The colour of the button's background, between its border and its centred icon.
QRgb BackgroundOf(QPushButton *AButton)
{
    const QImage picture = AButton->grab().toImage();
    return picture.pixel(picture.width() / 8, picture.height() / 2);
}
} // namespace

// An icon button that is disabled must not look as if it could be clicked: every button style
// with a background of its own pales it when disabled.
TEST(GuiButtonStyles, ADisabledButtonDrawsAnotherBackground)
{
    const QString sheet = qel::test::ProgramStyleSheet();
    const std::map<QString, QString> styles = ColouredButtonStyles(sheet);
    ASSERT_TRUE(styles.count(QStringLiteral("button.green.only.icon")));
    QWidget host;
    host.setStyleSheet(sheet);
    host.resize(400, 100);
    for (const auto &[name, fill] : styles) {
        auto *enabled = new QPushButton(&host);
        auto *disabled = new QPushButton(&host);
        for (QPushButton *button : {enabled, disabled}) {
            button->setProperty("styleLookup", name);
            button->setIconSize(QSize(20, 20));
            button->setIcon(QIcon(QPixmap::fromImage(
                qel::PathIconImage(QStringLiteral("PATH_APPLY"), 20, Qt::white))));
            button->setFixedSize(32, 32);
        }
        disabled->setEnabled(false);
        host.show();
        EXPECT_NE(BackgroundOf(disabled), BackgroundOf(enabled))
            << name.toStdString() << " (" << fill.toStdString() << ") looks enabled when disabled";
        delete enabled;
        delete disabled;
    }
}
