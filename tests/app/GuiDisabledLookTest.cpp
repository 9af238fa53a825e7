#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "LayoutCheck.h"

namespace {
// A text of a frame that the style sheet colours by the style of the frame's part holding it.
struct TDisabledTextCase
{
    const char *Name;
    const char *HolderStyle; // style name of the part holding the text, or empty
    const char *OwnStyle;    // style name of the text's own widget, or empty
    const char *ObjectName;  // the text's widget name, which the rules name
    bool Editor;             // an editor, not a label
};

const TDisabledTextCase cDisabledTextCases[] = {
    {"RowCaption", "verticalgridrowstyle", "", "text", false},
    {"RowDetails", "verticalgridrowstyle", "", "detail", false},
    {"RowEditor", "verticalgridrowstyle", "", "editor", true},
    {"MediaFileName", "list.item.image", "", "filename", false},
    {"MediaAltText", "list.item.image", "", "alt_text", false},
    {"ItemWithImageText", "list.item.details.with.image", "", "text", false},
    {"ItemWithImageDetails", "list.item.details.with.image", "", "detail", false},
    {"TokenText", "TokenEditItemStyle", "", "text", false},
    {"Description", "", "label.descr", "descr", false},
    {"EditorSuffix", "edit.with.suffix", "", "suffix", false},
};

class GuiDisabledLookTest : public ::testing::TestWithParam<TDisabledTextCase>
{
};

// A disabled frame's captions, details and editors read as disabled, whatever colour their
// style gives them when enabled.
TEST_P(GuiDisabledLookTest, ADisabledFrameDrawsItsTextsAsDisabled)
{
    const TDisabledTextCase &c = GetParam();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    QWidget *holder = c.Editor || QByteArray(c.ObjectName) != "suffix"
                          ? new QWidget(&host)
                          : static_cast<QWidget *>(new QLineEdit(&host));
    if (*c.HolderStyle)
        holder->setProperty("styleLookup", QString::fromLatin1(c.HolderStyle));
    holder->setMinimumSize(300, 40);
    layout->addWidget(holder);
    const QString text = QStringLiteral("Sample");
    QWidget *shown = nullptr;
    if (c.Editor)
        shown = new QLineEdit(text, holder);
    else
        shown = new QLabel(text, holder);
    shown->setObjectName(QString::fromLatin1(c.ObjectName));
    if (*c.OwnStyle)
        shown->setProperty("styleLookup", QString::fromLatin1(c.OwnStyle));
    shown->setGeometry(4, 4, 200, 30);
    holder->setEnabled(false);
    host.setStyleSheet(qel::test::ProgramStyleSheet());
    host.resize(320, 60);
    host.show();

    QStringList drawnEnabled;
    for (const QString &fault : qel::test::LayoutFaults(&host))
        if (fault.contains(QLatin1String("as if enabled")))
            drawnEnabled << fault;
    EXPECT_EQ(drawnEnabled, QStringList());
    EXPECT_NE(shown->palette().color(QPalette::Disabled, shown->foregroundRole()),
              shown->palette().color(QPalette::Active, shown->foregroundRole()));
}

INSTANTIATE_TEST_SUITE_P(Texts, GuiDisabledLookTest, ::testing::ValuesIn(cDisabledTextCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
