#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include "Qel.DataSet.h"

// A table model over a data set, for grids and combo boxes: one row per stored row (an
// inserted row shows while it is being edited), one column per field, or per named field when
// columns are chosen. Edits through the model are a user's change: they move to the row, put
// the data set into edit state and set the field; posting is left to the owner (moving to
// another row posts, as in the data set). Boolean fields are also checkable. The data set is not
// owned; when it is destroyed first the model becomes empty.
class TQelDataSetModel final : public QAbstractTableModel, public IQelDataSetObserver
{
    Q_OBJECT

public:
    explicit TQelDataSetModel(TQelDataSet *ADataSet = nullptr, QObject *AParent = nullptr);
    ~TQelDataSetModel() override;

    TQelDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TQelDataSet *ADataSet);
    // Field names of the columns, in order; empty shows every field.
    void SetColumns(const QStringList &AFieldNames);
    // Both at once, in one reset: views rebuild their header once, not for each step.
    void SetSource(TQelDataSet *ADataSet, const QStringList &AFieldNames);
    QStringList Columns() const;
    TQelField *FieldOfColumn(int AColumn) const;
    int ColumnOfField(const QString &AFieldName) const;

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue,
                 int ARole = Qt::EditRole) override;

    void DataSetNotify(TQelDataSet *ADataSet, const TDataSetNotification &ANote) override;

signals:
    // The data set's current row moved (0-based, -1 when none).
    void currentRowChanged(int ARow);

private:
    TQelDataSet *FDataSet = nullptr;
    QStringList FColumns;
    bool FInReset = false;
};
