// The validation page: an invalid title edit with its mark and open hint beside it, a refused
// e-mail address, and the Set to and Replace rules of the mass changer with their editors.
#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Gallery.h"
#include "Qel.FMX.MassChanger.FieldAction.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"

namespace gallery {
namespace {
// The fixed 240 by 30 size keeps the form's layout from stretching the field. It has no parent
// yet; addRow in ValidatorForm gives it one.
QLineEdit *Edit(const QString &AText)
{
    auto *edit = new QLineEdit(AText);
    edit->setFixedSize(240, 30);
    return edit;
}

// Builds the two-row form and hands the fields and the validator back through the reference
// parameters, because the timer in RegisterValidationPage needs them after this function has
// returned.
QWidget *ValidatorForm(QWidget *AParent, QLineEdit *&ATitle, QLineEdit *&AEmail,
                       TQelValidator *&AValidator)
{
    auto *form = new QWidget(AParent);
    auto *rows = new QFormLayout(form);
    rows->setContentsMargins(0, 0, 0, 10);
    rows->setHorizontalSpacing(16);
    rows->setVerticalSpacing(48); // room for the hint below the title
    ATitle = Edit(QStringLiteral("Linen summer shirt"));
    QLineEdit *email = AEmail = Edit(QStringLiteral("jane@example"));
    rows->addRow(Label(QStringLiteral("Title"), QStringLiteral("label.descr")), ATitle);
    rows->addRow(Label(QStringLiteral("Contact e-mail"), QStringLiteral("label.descr")), email);

    auto *validator = AValidator = new TQelValidator(form);
    // The title starts with text, so this rule has nothing to refuse until the timer clears the
    // field.
    validator->AddControl(ATitle,
                          {std::make_shared<TEmptyTextValidator>(QStringLiteral("Title"), true)},
                          QStringLiteral("Every product needs a title."));
    validator->AddControl(email, {std::make_shared<TEmailValidator>()});
    // Nobody types into this field on the page, so it is checked here by hand. The false asks for
    // no hint, unlike the true in the timer, which leaves the one open hint to the title.
    validator->ValidateControl(email, false);
    return form;
}

// Lays out one rule as a title and its editors. Init comes first, since the value boxes and the
// measured size are read from the action after it.
QWidget *ActionLine(const QString &ATitle, TQelMassChangerFieldAction *AAction,
                    const QStringList &AInputs)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel *title = Label(ATitle, QStringLiteral("label.descr"));
    title->setFixedWidth(120);
    row->addWidget(title);
    AAction->Init(EditPropertiesClass<TVerticalGridRowEditProperties>());
    // Stops at the shorter of the two lists: an empty AInputs leaves the boxes as Init made them,
    // and one text fills the first box alone.
    for (int i = 0; i < AInputs.size() && i < AAction->ValueBoxList().size(); ++i)
        qobject_cast<QLineEdit *>(AAction->ValueBoxList().at(i))->setText(AInputs.at(i));
    // Rounds up so that a fractional size does not cut the editors, with 50 as the least height:
    // 41.2 gives 50, 63.4 gives 64.
    AAction->setFixedSize(qCeil(AAction->CalcWidth()), qMax(50, qCeil(AAction->BestHeight())));
    row->addWidget(AAction);
    row->addStretch(1);
    return line;
}

QWidget *FieldActions()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(ActionLine(TFieldActionSetTo::GetTitle(), new TFieldActionSetTo, {}));
    column->addWidget(ActionLine(TFieldActionReplace::GetTitle(), new TFieldActionReplace,
                                 {QStringLiteral("Linen")}));
    return box;
}
} // namespace

// Stores the build function under the page's name; no widget exists until main calls Build.
void RegisterValidationPage()
{
    TPage page;
    page.GrabScreen = true; // the hint is a window of its own
    // Must stay well above the 250 ms of the timer below: the remaining 450 ms or so are for the
    // hint to appear before the screen is grabbed.
    page.SettleMs = 700;
    page.Build = [](QWidget *AWindow) {
        auto *content = new QWidget(AWindow);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        QLineEdit *title = nullptr;
        QLineEdit *email = nullptr;
        TQelValidator *validator = nullptr;
        QWidget *form = ValidatorForm(content, title, email, validator);
        column->addWidget(Section(QStringLiteral("Control validators"), form), 0,
                          Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(Section(QStringLiteral("Mass-changer field actions"), FieldActions()), 0,
                          Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);

        // Once shown: the merchant clears the title and leaves it with Tab.
        QTimer::singleShot(250, content, [title, email, validator] {
            // The title needs the focus first, otherwise moving on to the e-mail field would not
            // make it lose focus.
            title->setFocus(Qt::TabFocusReason);
            title->clear();
            email->setFocus(Qt::TabFocusReason);
            // Without an active window no focus moves: ask for the hint directly.
            if (!validator->IsHintOpen())
                validator->ValidateControl(title, true);
        });
        return content;
    };
    AddPage(QStringLiteral("validation"), page);
}
} // namespace gallery
