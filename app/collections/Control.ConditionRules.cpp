/*
 * Builds one row that shows a rule as two combo boxes, a read-only edit and a delete button. The
 * item tables pair a display text with a fixed value; the text is translated and shown, while the
 * value is stored as item data and is what the setters search and the getters return. The first
 * two fields get a fixed width that is recalculated on each resize, and the edit takes what is
 * left.
 */
#include "Control.ConditionRules.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "Qel.FMX.ListBox.h"
#include "Qel.PathIcons.h"

namespace {
// Display text and value; two columns share the text "Compare at price".
const char *const ColumnItems[][2] = {{"Product title", "TITLE"},
                                      {"Product type", "TYPE"},
                                      {"Product vendor", "VENDOR"},
                                      {"Product price", "VARIANT_PRICE"},
                                      {"Product tag", "TAG"},
                                      {"Compare at price", "IS_PRICE_REDUCED"},
                                      {"Compare at price", "VARIANT_COMPARE_AT_PRICE"},
                                      {"Weight", "VARIANT_WEIGHT"},
                                      {"Inventory stock", "VARIANT_INVENTORY"},
                                      {"Variant\u2019s title", "VARIANT_TITLE"}};

// Note the direction of the last two: IS_SET reads "is not empty" and IS_NOT_SET reads "is empty".
const char *const RelationItems[][2] = {{"is equal to", "EQUALS"},
                                        {"is not equal to", "NOT_EQUALS"},
                                        {"is greater than", "GREATER_THAN"},
                                        {"is less than", "LESS_THAN"},
                                        {"starts with", "STARTS_WITH"},
                                        {"ends with", "ENDS_WITH"},
                                        {"contains", "CONTAINS"},
                                        {"does not contain", "NOT_CONTAINS"},
                                        {"is not empty", "IS_SET"},
                                        {"is empty", "IS_NOT_SET"}};

constexpr int ComboItemHeight = 28;

QFrame *SeparatorLine(QWidget *AParent)
{
    auto *line = new QFrame(AParent);
    line->setObjectName(QStringLiteral("Line"));
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    return line;
}
} // namespace

TConditionRules::TConditionRules(QWidget *AParent) : QWidget(AParent)
{
    setFixedHeight(RowHeight);
    qel::SetControlMargins(this, QMarginsF(0, 0, 0, RowSpacing));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlRule"));
    FPanel->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(FPanel, QStringLiteral("container.with.border"));
    outer->addWidget(FPanel);

    auto *row = new QHBoxLayout(FPanel);
    // One pixel on each side keeps the fields from covering the panel's border.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    FColumn = CreateBox(QStringLiteral("cbColumn"), ColumnItems, int(std::size(ColumnItems)));
    FRelation =
        CreateBox(QStringLiteral("cbRelation"), RelationItems, int(std::size(RelationItems)));
    FCondition = new QLineEdit(FPanel);
    FCondition->setObjectName(QStringLiteral("edtCondition"));
    FCondition->setReadOnly(true);
    FCondition->setFrame(false);
    FDelete = new QPushButton(FPanel);
    FDelete->setObjectName(QStringLiteral("btnDelete"));
    FDelete->setFixedWidth(DeleteWidth);
    FDelete->setFocusPolicy(Qt::NoFocus);
    FDelete->setIcon(QIcon(QPixmap::fromImage(
        qel::PathIconImage(QStringLiteral("PATH_DELETE"), 16, QColor(0x65, 0x76, 0x7C)))));
    qel::SetStyleLookup(FDelete, QStringLiteral("button.delete"));
    row->addWidget(FColumn);
    row->addWidget(SeparatorLine(FPanel));
    row->addWidget(FRelation);
    row->addWidget(SeparatorLine(FPanel));
    // The only stretching item in the row, so it absorbs the width the fixed ones leave.
    row->addWidget(FCondition, 1);
    row->addSpacing(DeleteLeftMargin);
    row->addWidget(FDelete);
}

TConditionRules::~TConditionRules()
{
    // Must happen here, while the row is still whole: the base destructor deletes the child
    // widgets afterwards.
    qel::MarkDestroying(this);
}

TQelComboBox *TConditionRules::CreateBox(const QString &AName, const char *const (*AItems)[2],
                                         int ACount)
{
    // The box is a child of FPanel, so the panel has to be created before this is called.
    auto *box = new TQelComboBox(FPanel);
    box->setObjectName(AName);
    box->setFixedWidth(ComboWidth);
    box->setFrame(false);
    for (int i = 0; i < ACount; ++i)
        box->addItem(QCoreApplication::translate("TConditionRules", AItems[i][0]),
                     QString::fromUtf8(AItems[i][1]));
    for (int i = 0; i < ACount; ++i)
        box->setItemData(i, QSize(0, ComboItemHeight), Qt::SizeHintRole);
    // Qt selects the first item added to an empty box. Without this reset a new row would report
    // TITLE and EQUALS before any rule is set.
    box->setCurrentIndex(-1);
    return box;
}

void TConditionRules::SelectValue(TQelComboBox *ABox, const QString &AValue)
{
    // findData compares variants; the exact text comparison keeps "IS_SET" apart from
    // "is_set" and leaves an unknown value unchosen.
    int found = -1;
    // Comparing values and not texts matters for "Compare at price": IS_PRICE_REDUCED gives index
    // 5 and VARIANT_COMPARE_AT_PRICE gives index 6.
    for (int i = 0; i < ABox->count() && found < 0; ++i)
        if (ABox->itemData(i).toString().compare(AValue, Qt::CaseSensitive) == 0)
            found = i;
    ABox->setCurrentIndex(found);
}

QString TConditionRules::Column() const
{
    return FColumn->currentIndex() < 0 ? QString() : FColumn->currentData().toString();
}

void TConditionRules::SetColumn(const QString &AValue)
{
    SelectValue(FColumn, AValue);
}

QString TConditionRules::Relation() const
{
    return FRelation->currentIndex() < 0 ? QString() : FRelation->currentData().toString();
}

void TConditionRules::SetRelation(const QString &AValue)
{
    SelectValue(FRelation, AValue);
}

QString TConditionRules::Condition() const
{
    return FCondition->text();
}

void TConditionRules::SetCondition(const QString &AValue)
{
    FCondition->setText(AValue);
    // setText leaves the cursor at the end, which would scroll a long condition so that its
    // beginning is hidden.
    FCondition->setCursorPosition(0);
}

QString TConditionRules::FullNamePath() const
{
    QStringList names;
    // Walks from the row up to the window and prepends, so the outermost name comes first. Objects
    // without a name are left out. For the first rule of the conditions tab the path ends in
    // "lRules.Rule0".
    for (const QObject *object = this; object; object = object->parent())
        if (!object->objectName().isEmpty())
            names.prepend(object->objectName());
    return names.join(QLatin1Char('.'));
}

void TConditionRules::CalcIdealSize(QSizeF &ASize)
{
    ASize = QSizeF(width(), RowHeight);
}

void TConditionRules::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // At a width of 396 this gives (396 - 32 - 4) / 3 = 120 for each box. The edit gets 116,
    // because the separators and the panel margins also come out of its share.
    const int third = (AEvent->size().width() - DeleteWidth - DeleteLeftMargin) / 3;
    // Below a width of 39 the division gives zero or less, and the boxes keep their previous
    // widths.
    if (third > 0) {
        FColumn->setFixedWidth(third);
        FRelation->setFixedWidth(third);
    }
}
