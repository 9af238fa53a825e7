#pragma once

// The products list of the running program, driven through its widgets: rows, detail tabs,
// their row editors, the apply bar, the store calls and the toasts.

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "Child.Products.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.Notification.h"
#include "Shopify.Core.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ViewModel.Products.h"
#include "View.Main.h"
#include "WinHarness.h"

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
    // After StartProgram: records the toasts, opens the products list and waits for its first
    // page of AProducts rows.
    void OpenProducts(int AProducts = 50)
    {
        RecordToasts();
        ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aProducts")));
        ASSERT_TRUE(WaitFor([this] { return List() != nullptr; }));
        ASSERT_TRUE(WaitFor(
            [this, AProducts] {
                TViewModelProducts *model = List()->ProductsViewModel();
                return model && !model->RefreshTask() && Grid()->Model()->rowCount() == AProducts;
            },
            20000));
    }

    TChildProducts *List() const
    {
        return qobject_cast<TChildProducts *>(MainView()->ActiveView());
    }
    TQelGrid *Grid() const { return List()->Grid(); }
    template <class T> T *Tab(const QString &AName) const
    {
        return qobject_cast<T *>(List()->DetailsFrame(AName));
    }
    TViewModelProducts *Products() const { return List()->ProductsViewModel(); }

    // The product IDs in grid order.
    QStringList RowIDs() const
    {
        TQelDataSet *data = Products()->ViewData();
        const int recNo = data->RecNo();
        QStringList ids;
        data->DisableControls();
        for (data->First(); !data->Eof(); data->Next())
            ids << data->FieldByName(QStringLiteral("id"))->AsString();
        data->SetRecNo(recNo);
        data->EnableControls();
        return ids;
    }
    // The text the grid shows in the product's cell of AColumn; empty when it is not listed.
    QString CellText(const QString &AID, int AColumn) const
    {
        const int row = int(RowIDs().indexOf(AID));
        return row < 0 ? QString()
                       : Grid()->Model()->index(row, AColumn).data(Qt::DisplayRole).toString();
    }
    // Clicks the product's title cell; false when it is not listed or did not get the focus.
    bool FocusProduct(const QString &AID)
    {
        const int row = int(RowIDs().indexOf(AID));
        if (row < 0)
            return false;
        const QModelIndex cell = Grid()->Model()->index(row, 2);
        Grid()->scrollTo(cell);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(cell).center());
        return WaitFor(
            [&] { return Products()->CurrentID() == AID && List()->ActiveViewID() == AID; });
    }
    void Tick(int ARow)
    {
        const QModelIndex cell = Grid()->Model()->index(ARow, 0);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(cell).center());
    }
    // Clicks the tab of the frame.
    bool ShowTab(const QString &AName)
    {
        QTabWidget *tabs = List()->TabDetails();
        for (int i = 0; i < tabs->count(); ++i)
            if (FrameTagString(tabs->widget(i)) == AName) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                                  tabs->tabBar()->tabRect(i).center());
                Pump(100);
                return tabs->currentIndex() == i;
            }
        return false;
    }
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < List()->TabDetails()->count(); ++i)
            texts << List()->TabDetails()->tabText(i);
        return texts;
    }
    static QWidget *RowEditor(TQelKeyVerticalGrid *AGrid, const char *AKey)
    {
        TQelVerticalGridRow *row = AGrid->GetRow(QString::fromLatin1(AKey));
        return row ? row->InlineEditor() : nullptr;
    }
    static void TypeInto(QWidget *AEditor, const QString &AText)
    {
        QWidget *target = AEditor;
        if (auto *combo = qobject_cast<QComboBox *>(AEditor); combo && combo->lineEdit())
            target = combo->lineEdit();
        target->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(target))
            edit->selectAll();
        else
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, AText);
    }

    QPushButton *ApplyButton() const
    {
        QWidget *bar = List()->ApplyChangesView();
        return bar ? bar->findChild<QPushButton *>(QStringLiteral("btnApply")) : nullptr;
    }
    bool ApplyBarShown() const
    {
        QWidget *bar = List()->ApplyChangesView();
        return bar && bar->isVisible() && ApplyButton() && ApplyButton()->isEnabled();
    }
    void ClickApply()
    {
        ASSERT_NE(ApplyButton(), nullptr);
        QTest::mouseClick(ApplyButton(), Qt::LeftButton);
    }

    void Mark() { FMark = StoreRequests().size(); }
    // The calls of the mutation since the last mark, oldest first (a bulk operation's inner
    // mutation is not counted as a call of its own).
    QList<TStoreCall> Calls(const QString &AName) const
    {
        QList<TStoreCall> calls;
        const QJsonArray requests = StoreRequests();
        for (qsizetype i = FMark; i < requests.size(); ++i) {
            const QJsonValue body = requests.at(i).toObject().value(QStringLiteral("body"));
            const QJsonObject object =
                body.isObject() ? body.toObject()
                                : QJsonDocument::fromJson(body.toString().toUtf8()).object();
            const QString query = object.value(QStringLiteral("query")).toString();
            if (!query.contains(AName + QLatin1Char('(')))
                continue;
            if (AName != QLatin1String("bulkOperationRunMutation") &&
                query.contains(QLatin1String("bulkOperationRunMutation(")))
                continue;
            calls.push_back({query, object.value(QStringLiteral("variables")).toObject()});
        }
        return calls;
    }
    static QJsonObject Input(const TStoreCall &ACall)
    {
        return ACall.Variables.value(QStringLiteral("input")).toObject();
    }
    bool WaitSaved() const
    {
        return WaitFor([this] { return !Products()->IsModified() && !Products()->RefreshTask(); },
                       20000);
    }

    void RecordToasts()
    {
        auto *center =
            dynamic_cast<TQelNotificationCenterBase *>(Core()->NotificationCenter().get());
        ASSERT_NE(center, nullptr);
        const TNotificationBeforeShowProc before = center->OnBeforeShowProc();
        center->SetOnBeforeShowProc([this, before](TQelNotification &ANote, bool &AAllow) {
            FToasts << ANote.Text();
            if (before)
                before(ANote, AAllow);
        });
    }

    qsizetype FMark = 0;
    QStringList FToasts;
};
} // namespace qel
