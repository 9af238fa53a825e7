#pragma once

#include <QPointer>

#include "Frame.Base.h"

// Base of the record-editor detail pages bound to a data source. A page created with the
// list's bind source as owner binds to the list's current record.
class TFrameBind : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameBind(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);
    ~TFrameBind() override;

    QObject *BindSourceDB() const { return FBindSourceDB; }
    void SetBindSourceDB(QObject *AValue) { DoSetBindSourceDB(AValue); }

protected:
    virtual void DoSetBindSourceDB(QObject *AValue) { FBindSourceDB = AValue; }

private:
    QPointer<QObject> FBindSourceDB; // not owned
};
