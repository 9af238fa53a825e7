/*
 * Builds and runs a modal input dialog: a caption row, one label and edit per prompt, and OK and
 * Cancel. InputDialog sets the caption and callbacks, builds the rows and only then shows the
 * dialog, so the panel is sized beforehand. The buttons and Ctrl+Enter end in done(), where OK
 * passes the validator, hands over the texts and closes. The raw prompt text decides a row's
 * layout and masking. AddRow extends FItems, FLabels and FEdits together, so one index means the
 * same row in each.
 */
#include "Shopify.Dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Qel.Exceptions.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Platform.h"
#include "Qel.Notification.h"
#include "Qel.SysUtils.h"
#include "View.Main.h"

namespace {
constexpr int PanelWidth = 500;
constexpr int PanelPadding = 24;
constexpr int CaptionHeight = 32;
constexpr int SectionGap = 32; // bottom margin of the caption row and of the rows' area
constexpr int FooterHeight = 32;
constexpr int DialogRowHeight = 28;
constexpr int MultiLineRowHeight = 56;
constexpr int DialogRowGap = 16;
constexpr int LabelGap = 8;
constexpr int LabelExtra = 16;
constexpr int ButtonWidth = 90;
constexpr int ButtonGap = 16;

QString TrShopifyDialogs(const char *AText)
{
    return QCoreApplication::translate("TAppDialogs", AText);
}

// Tests the raw prompt, because PromptText strips both markers. The second marker is a literal
// backslash followed by n; a lone line feed does not count.
bool IsMultiLinePrompt(const QString &APrompt)
{
    return APrompt.endsWith(QStringLiteral("\r\n")) || APrompt.endsWith(QStringLiteral("\\n"));
}

// Blanks and control characters off both ends; the two-character line-break marker is no text.
QString PromptText(const QString &APrompt)
{
    QString text = APrompt;
    if (text.endsWith(QStringLiteral("\\n")))
        text.chop(2);
    // The trim also removes a leading control character, the mark IsPasswordPrompt looks for, so
    // it never reaches the label. A prompt of blanks alone ends with first equal to last and gives
    // an empty text.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

// Codes 0 to 31 in front mark a password and a space (32) does not. At least one more character
// must follow the mark.
bool IsPasswordPrompt(const QString &APrompt)
{
    return APrompt.size() >= 2 && APrompt.at(0).unicode() <= 31;
}

// The program's main window: the main view, else the active window, else the first visible
// top-level window that is no dialog or popup.
QWidget *MainForm()
{
    // The main view is taken even while hidden; only the last fallback tests visibility.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows)
        if (qobject_cast<TMainView *>(widget))
            return widget;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *widget : windows) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Tool &&
            !qobject_cast<QDialog *>(widget))
            return widget;
    }
    return nullptr;
}

QWidget *OwnerForm(QWidget *AOwner)
{
    return AOwner && AOwner->isWindow() ? AOwner : MainForm();
}

// Without platform services or a notification centre the message is dropped, and done() still
// keeps the dialog open.
void ShowWarningToast(const QString &AMessage)
{
    std::shared_ptr<IQelNotificationCenter> center;
    if (TPlatformServices::Current() && PlatformServiceSupports<IQelNotificationCenter>(center))
        center->ShowWarning(AMessage);
}
} // namespace

TAppDialogs::TAppDialogs(QWidget *AOwner)
    : TShadedOverlayDialog(OwnerForm(AOwner), QStringLiteral("AppDialogs"))
{
    pnlContent->resize(PanelWidth, 0);
    auto *panelLayout = new QVBoxLayout(pnlContent);
    panelLayout->setContentsMargins(PanelPadding, PanelPadding, PanelPadding, PanelPadding);
    panelLayout->setSpacing(0);

    lCaption = new QWidget(pnlContent);
    lCaption->setObjectName(QStringLiteral("lCaption"));
    // The gap below the caption lies inside this row (32 + 32 = 64), so hiding the row removes the
    // gap with it.
    lCaption->setFixedHeight(CaptionHeight + SectionGap);
    auto *captionLayout = new QHBoxLayout(lCaption);
    captionLayout->setContentsMargins(0, 0, 0, SectionGap);
    captionLayout->setSpacing(8);
    txtCaption = new QLabel(lCaption);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    txtCaption->setTextFormat(Qt::PlainText);
    txtCaption->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    captionLayout->addWidget(txtCaption, 1);
    btnClose = new QPushButton(QStringLiteral("X"), lCaption);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    qel::SetStyleLookup(btnClose, QStringLiteral("button.close"));
    btnClose->setFixedSize(CaptionHeight, CaptionHeight);
    btnClose->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Enter from
    // choosing the X.
    btnClose->setAutoDefault(false);
    // mrClose is not mrOk, so done() runs neither the validator nor the result procedure.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrClose); });
    captionLayout->addWidget(btnClose);
    panelLayout->addWidget(lCaption);

    lClient = new QWidget(pnlContent);
    lClient->setObjectName(QStringLiteral("lClient"));
    auto *clientLayout = new QVBoxLayout(lClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    panelLayout->addWidget(lClient);
    panelLayout->addSpacing(SectionGap);

    lFooter = new QWidget(pnlContent);
    lFooter->setObjectName(QStringLiteral("lFooter"));
    lFooter->setFixedHeight(FooterHeight);
    auto *footerLayout = new QHBoxLayout(lFooter);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(ButtonGap);
    footerLayout->addStretch(1);
    btnOk = new QPushButton(TrShopifyDialogs("Ok"), lFooter);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    qel::SetStyleLookup(btnOk, QStringLiteral("button.green"));
    btnCancel = new QPushButton(TrShopifyDialogs("Cancel"), lFooter);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    qel::SetStyleLookup(btnCancel, QStringLiteral("button.cancel"));
    for (QPushButton *button : {btnOk, btnCancel}) {
        // Enter answers OK, as Ctrl+Enter does; a focused Cancel takes Enter itself.
        button->setAutoDefault(true);
        button->setFixedSize(ButtonWidth, FooterHeight);
        footerLayout->addWidget(button);
    }
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    panelLayout->addWidget(lFooter);

    SetCaption(QString());
    PlaceOverOwner();
}

TAppDialogs::~TAppDialogs() = default;

void TAppDialogs::InputDialog(QWidget *AOwner, const QString &ACaption,
                              TInputCloseQueryProc AValidatorProc,
                              TInputCloseDialogProc AResultProc, const QStringList &AValues,
                              const QStringList &APrompts)
{
    TAppDialogs dialog(AOwner);
    dialog.SetCaption(ACaption);
    dialog.SetValidatorProc(std::move(AValidatorProc));
    dialog.SetResultProc(std::move(AResultProc));
    dialog.BuildRows(APrompts, AValues);
    // The dialog is a local variable, so it must be finished with when this call returns; an
    // accepted OK has run AResultProc by then.
    ShowFormModal(&dialog);
}

QWidget *TAppDialogs::Panel() const
{
    return pnlContent;
}

void TAppDialogs::SetCaption(const QString &ACaption)
{
    txtCaption->setText(ACaption);
    // The panel is not refitted here, and FitPanelHeight counts the caption row only while it is
    // shown, so the caption has to be set before BuildRows.
    lCaption->setVisible(!ACaption.isEmpty());
}

void TAppDialogs::BuildRows(const QStringList &APrompts, const QStringList &AValues)
{
    lClient->setUpdatesEnabled(false);
    for (int i = 0; i < APrompts.size(); ++i)
        AddRow(i, APrompts.at(i), AValues);
    // The labels beside their edits share the widest one's width, so the edits line up.
    int widest = 0;
    for (QLabel *label : FLabels)
        if (!label->property("multiLine").toBool()) {
            // The style can change the font, so it is applied before the label is measured.
            label->ensurePolished();
            widest = std::max(widest, label->sizeHint().width() + LabelGap);
        }
    // With a widest hint of 80, widest is 88 and each of these labels becomes 104 wide. Multi-line
    // rows are skipped, as their label stands above the edit.
    for (QLabel *label : FLabels)
        if (!label->property("multiLine").toBool())
            label->setFixedWidth(widest + LabelExtra);
    lClient->setUpdatesEnabled(true);
    for (std::size_t i = 1; i < FEdits.size(); ++i)
        setTabOrder(FEdits[i - 1], FEdits[i]);
    // Comes after the rows are added, since the height is summed from FItems.
    FitPanelHeight();
    if (!FEdits.empty())
        FEdits.front()->setFocus();
}

void TAppDialogs::AddRow(int AIndex, const QString &APrompt, const QStringList &AValues)
{
    const bool multiLine = IsMultiLinePrompt(APrompt);
    auto *row = new QWidget(lClient);
    row->setObjectName(QStringLiteral("Row%1").arg(AIndex));
    // A multi-line row is 56 high: a label of 28 over an edit of 28 with no spacing between them.
    row->setFixedHeight(multiLine ? MultiLineRowHeight : DialogRowHeight);
    QBoxLayout *rowLayout = multiLine ? static_cast<QBoxLayout *>(new QVBoxLayout(row))
                                      : static_cast<QBoxLayout *>(new QHBoxLayout(row));
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(multiLine ? 0 : LabelGap);

    auto *label = new QLabel(PromptText(APrompt), row);
    label->setObjectName(QStringLiteral("Label%1").arg(AIndex));
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Carries the row's kind to BuildRows, which aligns only the labels that stand beside their
    // edits.
    label->setProperty("multiLine", multiLine);
    if (multiLine)
        label->setFixedHeight(DialogRowHeight);
    rowLayout->addWidget(label);

    auto *edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("Edit%1").arg(AIndex));
    edit->setFixedHeight(DialogRowHeight);
    // AValues may be shorter than the prompts; the remaining edits start empty.
    if (AIndex < AValues.size())
        edit->setText(AValues.at(AIndex));
    // Masking affects only the display: text() still returns what was typed, to GetValue and to
    // the result procedure.
    if (IsPasswordPrompt(APrompt)) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    rowLayout->addWidget(edit, 1);

    // The cast relies on the constructor giving lClient a QVBoxLayout.
    auto *clientLayout = static_cast<QVBoxLayout *>(lClient->layout());
    clientLayout->addWidget(row);
    clientLayout->addSpacing(DialogRowGap);
    FItems.push_back(row);
    FLabels.push_back(label);
    FEdits.push_back(edit);
}

// Repeats the constructor's margins and gaps as a sum, so a change to either must be made in both.
// Two single-line rows with a caption give 112 + 2 * 44 + 64 = 264; each row, the last one
// included, brings its gap of 16.
void TAppDialogs::FitPanelHeight()
{
    int height = 2 * PanelPadding + SectionGap + FooterHeight;
    for (QWidget *row : FItems)
        height += row->height() + DialogRowGap;
    // Asks whether the row would show along with the dialog. isVisible() would be false before the
    // dialog is shown, and the caption's height would be lost.
    if (lCaption->isVisibleTo(this))
        height += CaptionHeight + SectionGap;
    pnlContent->resize(PanelWidth, height);
    // Lays the children out at once rather than on a later event, so they are in place when
    // PanelResized() runs.
    pnlContent->layout()->activate();
    PanelResized();
}

// A negative index gives an empty string too, whereas SetValue raises for the same indexes.
QString TAppDialogs::GetValue(int AIndex) const
{
    if (AIndex < 0 || AIndex >= GetValuesCount())
        return QString();
    return FEdits[std::size_t(AIndex)]->text();
}

void TAppDialogs::SetValue(int AIndex, const QString &AValue)
{
    if (AIndex < 0 || AIndex >= GetValuesCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    FEdits[std::size_t(AIndex)]->setText(AValue);
}

void TAppDialogs::done(int AResult)
{
    if (AResult == mrOk) {
        // Starts as true, so a validator that leaves it alone accepts, as does having no
        // validator.
        bool canClose = true;
        QString message;
        if (FValidatorProc)
            FValidatorProc(this, canClose, message);
        if (!canClose) {
            ShowWarningToast(message);
            // Leaving before QDialog::done is what keeps the dialog open with its texts intact.
            return;
        }
        // Runs before QDialog::done, so the dialog is still open during the call. The texts are in
        // prompt order: values[0] belongs to the first prompt.
        if (FResultProc) {
            QStringList values;
            for (QLineEdit *edit : FEdits)
                values.append(edit->text());
            FResultProc(AResult, values);
        }
    }
    QDialog::done(AResult);
}

void TAppDialogs::keyPressEvent(QKeyEvent *AEvent)
{
    // Ctrl+Enter is the OK button's shortcut too; Enter alone goes to the default button.
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    // Handled ahead of QDialog, and a refused OK ends here as well. Other keys go on to the base
    // class, where Escape rejects the dialog.
    if (enter && (AEvent->modifiers() & Qt::ControlModifier)) {
        done(mrOk);
        return;
    }
    QDialog::keyPressEvent(AEvent);
}
