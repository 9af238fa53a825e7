#pragma once

#include <memory>

#include <QString>

#include "Frame.Bind.h"
#include "Qel.FMX.VerticalGrid.h"

class TBindingsList;
class TQelDataSet;

namespace qel {
class TFrameFieldLinks;
}

// A detail page that shows the list's current record in a keyed vertical grid, every row
// linked to the field of its key. The pages of this kind only show: the grid is read-only.
class TFrameRecordGrid : public TFrameBind
{
    Q_OBJECT
public:
    explicit TFrameRecordGrid(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);
    ~TFrameRecordGrid() override;

    TQelKeyVerticalGrid *Grid() const { return FGrid; }
    // The table behind the bind source; nullptr without one.
    TQelDataSet *DataSet() const;
    TBindingsList *Bindings() const;

protected:
    // The kinds add their rows here, once.
    virtual void AddRows() = 0;
    // Links one row's editor to its field; the base makes a plain field link.
    virtual void LinkRow(const QString &AKey, TQelVerticalGridRow *ARow, TQelDataSet *ADataSet);

    void AfterCreateView() override;
    void DoSetBindSourceDB(QObject *AValue) override;

    void AddRow(const QString &AKey, const TVerticalGridRowParams &AParams);

private:
    // Links every row's editor, now and whenever the bind source shows another data set.
    void LinkRows();

    TQelKeyVerticalGrid *FGrid = nullptr;
    // A member, not a child: the links go before the grid's editors do.
    std::unique_ptr<qel::TFrameFieldLinks> FLinks;
    QStringList FKeys;
};
