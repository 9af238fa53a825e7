#pragma once

#include <QString>

#include "Frame.Bind.h"
#include "Qel.FMX.VerticalGrid.h"

class TBindingsList;
class TQelDataSet;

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
    TBindingsList *Bindings() const { return FBindings; }

protected:
    // The kinds add their rows here, once.
    virtual void AddRows() = 0;
    // Links one row's editor to its field; the base makes a plain field link.
    virtual void LinkRow(const QString &AKey, TQelVerticalGridRow *ARow, TQelDataSet *ADataSet);

    void AfterCreateView() override;
    void DoSetBindSourceDB(QObject *AValue) override;

    // The row parameters of the ID row: read-only, captioned "ID".
    static TVerticalGridRowParams IDRowParams();
    // Whether the active store connection shows IDs.
    static bool ShowIDs();
    void AddRow(const QString &AKey, const TVerticalGridRowParams &AParams);

private:
    void LinkRows();

    TQelKeyVerticalGrid *FGrid = nullptr;
    TBindingsList *FBindings = nullptr;
    QStringList FKeys;
};
