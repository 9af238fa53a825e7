#pragma once

#include "Frame.RecordGrid.h"

// The "Details" tab of a location: every flag and date the store gives, read only.
class TFrameLocationDetails : public TFrameRecordGrid
{
    Q_OBJECT
public:
    explicit TFrameLocationDetails(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);

protected:
    void AddRows() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("details"); }
};

// The "Address" tab of a location.
class TFrameLocationAddress : public TFrameRecordGrid
{
    Q_OBJECT
public:
    explicit TFrameLocationAddress(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);

protected:
    void AddRows() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("address"); }
};
