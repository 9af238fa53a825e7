#pragma once

#include "Frame.RecordGrid.h"

// The "Details" tab of a collection: its ID (with the show-IDs setting), title, description
// and sort order.
class TFrameCollectionDetails : public TFrameRecordGrid
{
    Q_OBJECT
public:
    explicit TFrameCollectionDetails(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);

protected:
    void AddRows() override;
    void LinkRow(const QString &AKey, TQelVerticalGridRow *ARow, TQelDataSet *ADataSet) override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("details"); }
};

// The "SEO" tab of a collection: page title, meta description and handle.
class TFrameCollectionMeta : public TFrameRecordGrid
{
    Q_OBJECT
public:
    explicit TFrameCollectionMeta(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);

protected:
    void AddRows() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("seo"); }
};
