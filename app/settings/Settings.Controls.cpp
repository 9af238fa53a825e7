/*
 * Provides the building blocks the settings pages share: a bordered card, its header,
 * label-and-editor rows, and extras for edits and buttons. CreateSettingsCard must come first,
 * because the header and row helpers append to the vertical layout it installs, in call order.
 * Widgets are owned through Qt parents, so callers keep plain pointers.
 */
#include "Settings.Controls.h"

#include <QAction>
#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "Frame.Base.h"
#include "Qel.FMX.Controls.h"
#include "Qel.PathIcons.h"

namespace {
// The card's layout has no spacing of its own, so heights simply add up. For the connection page:
// 48 padding, 61 header with gap, two visible rows of 38, 8 left by the hidden row and 28 for
// buttons make 221 of the 245 requested.
constexpr int CardPadding = 24;
constexpr int HeaderHeight = 45;
constexpr int HeaderGap = 16;
constexpr int ControlRowHeight = 30;
constexpr int ControlRowGap = 8;
constexpr int LabelWidth = 190;
constexpr int SuffixGap = 8;

// Keeps the suffix label at the edit's right end.
class TSuffixPlacer final : public QObject
{
public:
    // Parented to the edit, so it lives exactly as long as the widget it watches.
    TSuffixPlacer(QLineEdit *AEdit, QLabel *ALabel) : QObject(AEdit), FEdit(AEdit), FLabel(ALabel)
    {
        AEdit->installEventFilter(this);
    }

    void Place()
    {
        // With an edit 300 wide and a label 80 wide, the label starts at 300 - 80 - 8 = 212 and
        // the text margin becomes 88, which stops typed text from running under the suffix.
        const int width = FLabel->sizeHint().width();
        FLabel->setGeometry(FEdit->width() - width - SuffixGap, 0, width, FEdit->height());
        FEdit->setTextMargins(0, 0, width + SuffixGap, 0);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // Show is handled besides Resize because the label's size hint can change once styles are
        // applied.
        if (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Show)
            Place();
        // Passes the event on, so the edit still handles it itself.
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QLineEdit *FEdit;
    QLabel *FLabel;
};
} // namespace

namespace qel {
QWidget *CreateSettingsCard(QWidget *APage, int AHeight)
{
    auto *page = qobject_cast<TFrameBase *>(APage);
    // A TFrameBase page supplies its own client area; any other widget is filled directly. Either
    // way the client must not have a layout yet, since Qt refuses a second one.
    QWidget *client = page ? page->LayoutClient() : APage;
    APage->setFixedHeight(AHeight);
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    auto *card = new QWidget(client);
    card->setObjectName(QStringLiteral("pnlClient"));
    // Lets a plain QWidget paint a style sheet background.
    card->setAttribute(Qt::WA_StyledBackground);
    SetStyleLookup(card, QStringLiteral("container.with.border"));
    clientLayout->addWidget(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(CardPadding, CardPadding, CardPadding, CardPadding);
    layout->setSpacing(0);
    return card;
}

void AddSettingsHeader(QWidget *ACard, const QString &ATitle, const QString &ADescription,
                       QLabel **ATitleLabel, QLabel **ADescrLabel)
{
    auto *header = new QWidget(ACard);
    header->setObjectName(QStringLiteral("lHeader"));
    header->setFixedHeight(HeaderHeight);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = new QLabel(ATitle, header);
    title->setObjectName(QStringLiteral("lblHeaderTitle"));
    SetStyleLookup(title, QStringLiteral("label.header"));
    auto *descr = new QLabel(ADescription, header);
    descr->setObjectName(QStringLiteral("lblHeaderDescr"));
    SetStyleLookup(descr, QStringLiteral("label.descr"));
    auto *line = new QFrame(header);
    line->setObjectName(QStringLiteral("lineHeader"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: #CCD6DE;"));
    layout->addWidget(title);
    layout->addWidget(descr);
    // Pushes the one-pixel line to the bottom edge of the fixed-height header.
    layout->addStretch(1);
    layout->addWidget(line);
    auto *cardLayout = static_cast<QVBoxLayout *>(ACard->layout());
    cardLayout->addWidget(header);
    cardLayout->addSpacing(HeaderGap);
    // Both out pointers are optional; the labels belong to the header in any case.
    if (ATitleLabel)
        *ATitleLabel = title;
    if (ADescrLabel)
        *ADescrLabel = descr;
}

QWidget *AddSettingsRow(QWidget *ACard, const QString &AName, const QString &ACaption,
                        QWidget *AEditor, QLabel **ALabel)
{
    auto *row = new QWidget(ACard);
    row->setObjectName(AName);
    row->setFixedHeight(ControlRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(ACaption, row);
    // Drops the first character of the row name, whatever it is: lApiKey gives lblApiKey,
    // LayoutShowIDs gives lblayoutShowIDs.
    label->setObjectName(QStringLiteral("lbl") + AName.mid(1));
    label->setProperty("settingsRowLabel", true);
    label->setFixedWidth(LabelWidth);
    layout->addWidget(label);
    // The row takes ownership, so callers can create the editor without a parent.
    AEditor->setParent(row);
    AEditor->setFixedHeight(ControlRowHeight);
    layout->addWidget(AEditor, 1);
    auto *cardLayout = static_cast<QVBoxLayout *>(ACard->layout());
    cardLayout->addWidget(row);
    // The gap is a separate layout item, so hiding the returned row still leaves its 8 pixels.
    cardLayout->addSpacing(ControlRowGap);
    if (ALabel)
        *ALabel = label;
    return row;
}

void SetEditSuffix(QLineEdit *AEdit, const QString &ASuffix)
{
    AEdit->setProperty("suffix.text", ASuffix);
    // A repeated call finds the existing label and only changes its text, so labels and event
    // filters do not pile up.
    auto *label = AEdit->findChild<QLabel *>(QStringLiteral("suffix"));
    if (!label) {
        label = new QLabel(AEdit);
        label->setObjectName(QStringLiteral("suffix"));
        // Clicks on the suffix go through to the edit.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        new TSuffixPlacer(AEdit, label);
    }
    label->setText(ASuffix);
    // The new text may have another width, so placement is redone at once. dynamic_cast is used
    // because TSuffixPlacer has no Q_OBJECT macro, which qobject_cast requires.
    for (QObject *child : AEdit->children())
        if (auto *placer = dynamic_cast<TSuffixPlacer *>(child))
            placer->Place();
}

void AddShowPasswordButton(QLineEdit *AEdit)
{
    AEdit->setEchoMode(QLineEdit::Password);
    const QIcon icon(QPixmap::fromImage(
        PathIconImage(QStringLiteral("PATH_VIEW"), 16, QColor(0x6b, 0x77, 0x85))));
    QAction *show = AEdit->addAction(icon, QLineEdit::TrailingPosition);
    show->setObjectName(QStringLiteral("aShowPassword"));
    show->setCheckable(true);
    // Using the edit as context ends the connection with it, so the captured pointer cannot
    // outlive the widget.
    QObject::connect(show, &QAction::toggled, AEdit, [AEdit](bool AShown) {
        AEdit->setEchoMode(AShown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

void SetDesignedButtonSize(QPushButton *AButton, int AWidth, int AHeight)
{
    AButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Under the Fixed policy a layout uses the size hint, but not less than this minimum: with
    // 130, a hint of 100 gives 130 and a hint of 160 gives 160. Raising the maximum undoes the cap
    // of an earlier setFixedSize.
    AButton->setMinimumWidth(AWidth);
    AButton->setMaximumWidth(QWIDGETSIZE_MAX);
    AButton->setFixedHeight(AHeight);
}
} // namespace qel
