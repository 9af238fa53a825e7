// The record page: a vertical record-editor grid with every row-editor kind.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Gallery.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.VerticalGrid.TokenProperties.h"
#include "Qel.FMX.VerticalGrid.h"

namespace gallery {
namespace {
// Shortens the row definitions below. It returns the parameters, so a caller can still chain
// SetRequired or SetReadOnly to the result.
TVerticalGridRowParams Row(TRowPropertiesClass AClass, const QString &ACaption,
                           const QVariant &AValue)
{
    return TVerticalGridRowParams::Create(std::move(AClass)).SetCaption(ACaption).SetValue(AValue);
}

// Builds one sample product as a grid with a row per field. The inline editors of Quantity and
// Vendor are handed back through the reference parameters, because the page operates them after it
// is shown.
TQelKeyVerticalGrid *RecordGrid(QWidget *AParent, QLineEdit *&AQuantity, QComboBox *&AVendor)
{
    auto *grid = new TQelKeyVerticalGrid(AParent);
    grid->SetNamesColumnWidth(160);
    grid->AddRow(QStringLiteral("title"),
                 Row(RowPropertiesClass<TVerticalGridRowEditProperties>(), QStringLiteral("Title"),
                     QStringLiteral("Linen summer shirt"))
                     .SetRequired());
    TQelVerticalGridRow *tags =
        grid->AddRow(QStringLiteral("tags"),
                     Row(RowPropertiesClass<TVerticalGridRowTokenProperties>(),
                         QStringLiteral("Tags"), QStringLiteral("summer,linen,men,bestseller")));
    // The value holds four tags separated by commas; the fixed height gives the row room for more
    // than one line of them.
    tags->setFixedHeight(96);
    TQelVerticalGridRow *quantity = grid->AddRow(
        QStringLiteral("quantity"), Row(RowPropertiesClass<TVerticalGridRowIntEditProperties>(),
                                        QStringLiteral("Quantity"), QString()));
    // The cast gives null for an editor of another class, and the page's timer uses the pointer
    // directly. Changing the row class here therefore means changing that code too; the same holds
    // for Vendor below.
    AQuantity = qobject_cast<QLineEdit *>(quantity->InlineEditor());
    grid->AddRow(QStringLiteral("price"),
                 Row(RowPropertiesClass<TVerticalGridRowFloatEditProperties>(),
                     QStringLiteral("Price"), QStringLiteral("39.90"))
                     .SetRequired());
    grid->AddRow(QStringLiteral("taxable"),
                 Row(RowPropertiesClass<TVerticalGridRowCheckBoxProperties>(),
                     QStringLiteral("Charge tax"), true));
    grid->AddRow(QStringLiteral("description"),
                 Row(RowPropertiesClass<TVerticalGridRowMemoProperties>(),
                     QStringLiteral("Description"),
                     QStringLiteral("A light shirt of washed linen, cut for warm days.")));
    grid->AddRow(QStringLiteral("handle"),
                 Row(RowPropertiesClass<TVerticalGridRowEditProperties>(), QStringLiteral("Handle"),
                     QStringLiteral("linen-summer-shirt"))
                     .SetReadOnly());
    TQelVerticalGridRow *vendor = grid->AddRow(
        QStringLiteral("vendor"), Row(RowPropertiesClass<TVerticalGridRowComboEditProperties>(),
                                      QStringLiteral("Vendor"), QString()));
    AVendor = qobject_cast<QComboBox *>(vendor->InlineEditor());
    AVendor->addItems({QStringLiteral("Acme Textiles"), QStringLiteral("Northwind Linen"),
                       QStringLiteral("Blue Harbour")});
    // The row was created with an empty value because its list had no entries yet. The vendor is
    // set by row key once the names have been added, and it matches the second of them.
    grid->SetRowValue(QStringLiteral("vendor"), QStringLiteral("Northwind Linen"));
    return grid;
}
} // namespace

void RegisterRecordPage()
{
    TPage page;
    page.GrabScreen = true; // the combo edit's drop-down is a window of its own
    // The simulated input starts after 250 ms, which leaves about 450 ms for the drop-down to
    // open.
    page.SettleMs = 700;
    page.Build = [](QWidget *AWindow) {
        auto *content = new QWidget(AWindow);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        QLineEdit *quantity = nullptr;
        QComboBox *vendor = nullptr;
        // RecordGrid fills both pointers, and the timer's lambda copies them, so this call has to
        // come before the lambda is created.
        TQelKeyVerticalGrid *grid = RecordGrid(content, quantity, vendor);
        grid->setFixedSize(620, 520);
        column->addWidget(Section(QStringLiteral("Vertical record-editor grid"), grid), 0,
                          Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);

        // Once shown: the merchant types 12*3 into Quantity, presses Enter, opens Vendor.
        QTimer::singleShot(250, content, [quantity, vendor] {
            quantity->setFocus();
            // setText puts the whole expression in at once, replacing what the editor held,
            // instead of sending a key event for each character.
            quantity->setText(QStringLiteral("12*3"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent returns after the event has been handled, so Quantity is done with Enter
            // before the Vendor list opens. The popup comes last because an open popup takes over
            // the keyboard input.
            QApplication::sendEvent(quantity, &enter);
            vendor->showPopup();
        });
        return content;
    };
    AddPage(QStringLiteral("record"), page);
}
} // namespace gallery
