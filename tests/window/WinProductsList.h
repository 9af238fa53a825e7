#pragma once

// The products list of the running program, opened from the menu, with the helpers its window
// tests share: rows by product ID, the detail tabs and their row editors, the apply bar, the
// store calls since a mark and the toasts shown.

#include <functional>
#include <ostream>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "WinHarness.h"

// Texts print as text in the failures of these tests.
inline void PrintTo(const QString &AText, std::ostream *AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}
inline void PrintTo(const QStringList &ATexts, std::ostream *AOut)
{
    *AOut << '[' << ATexts.join(QStringLiteral(", ")).toStdString() << ']';
}

class QPushButton;
class TChildProducts;
class TFrameInventoryQuantity;
class TFrameProductVariants;
class TQelGrid;
class TQelKeyVerticalGrid;
class TViewModelProducts;

namespace qel {
// One recorded Admin API call: its document and variables.
struct TStoreCall
{
    QString Query;
    QJsonObject Variables;
};

class WinProductsListTest : public WinHarnessTest
{
protected:
    // Starts the program on a catalogue of AProducts (ABeforeStart runs between the reset of
    // the catalogue and the start) and waits for the list's first page.
    void OpenProducts(int AProducts = 50, const std::function<void()> &ABeforeStart = {});
    // After StartProgram: records the toasts, opens the products list and waits for its first
    // page of ARows rows; the background fill may still be on its way.
    void ShowProductsList(int ARows = 50);

    TChildProducts *List() const;
    TQelGrid *Grid() const;
    TViewModelProducts *Products() const;
    template <class T> T *Tab(const QString &AName) const
    {
        return qobject_cast<T *>(DetailsFrame(AName));
    }
    QWidget *DetailsFrame(const QString &AName) const;
    // The variants side, and its Quantity tab made current.
    TFrameProductVariants *Variants() const;
    TFrameInventoryQuantity *ShowQuantityTab() const;

    // The product IDs in grid order.
    QStringList RowIDs() const;
    // Clicks the product's title cell; false when it is not listed or did not get the focus.
    bool FocusProduct(const QString &AID);
    // The text the grid shows in the product's cell of AColumn; empty when it is not listed.
    QString CellText(const QString &AID, int AColumn) const;
    // Clicks the selection box of the grid's row.
    void Tick(int ARow);
    // Clicks the tab of the frame.
    bool ShowTab(const QString &AName);
    QStringList TabTexts() const;
    static QWidget *RowEditor(TQelKeyVerticalGrid *AGrid, const char *AKey);
    // The title editor of the Details tab, shown.
    QWidget *TitleEditor();
    // Waits until the variants of the focused product are shown.
    bool VariantsShown() const;
    // Focuses the editor (a combo's line edit), selects its text and types AText over it.
    static void TypeInto(QWidget *AEditor, const QString &AText);

    // Clicks "Add product" and waits for the new row to be current.
    void ClickAddProduct();

    QPushButton *ApplyButton() const;
    bool ApplyBarShown() const;
    void ClickApply();
    // True once nothing is pending and no list request runs.
    bool WaitSaved() const;

    void Mark();
    // The calls of the mutation since the last mark, oldest first (a bulk operation's inner
    // mutation is not counted as a call of its own).
    QList<TStoreCall> Calls(const QString &AName) const;
    static QJsonObject Input(const TStoreCall &ACall);

    // The title of the product in the store (through AStore's host when given) and in the
    // cache of that store.
    QString StoreTitle(const QString &AID, const QJsonObject &AStore = QJsonObject()) const;
    QString CachedTitle(const QString &AID, const QString &AStoreName = QString()) const;

    // Every toast shown from now on lands in FToasts.
    void RecordToasts();

    qsizetype FMark = 0;
    QStringList FToasts;
};
} // namespace qel
