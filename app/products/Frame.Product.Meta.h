#pragma once

#include <memory>

#include <QString>

#include "Frame.Bind.h"

class TBindingsList;
class TQelDataSet;
class TQelKeyVerticalGrid;

namespace qel {
// The data set behind a bind source (a data set model); nullptr for none.
TQelDataSet *BindSourceDataSet(const QObject *ABindSource);

// The field links of a record-editor frame: each editor linked to the same-named field of the
// bind source's data set, made again whenever the bind source shows another data set.
class TFrameFieldLinks final : public QObject
{
    Q_OBJECT

public:
    explicit TFrameFieldLinks(QObject *AParent = nullptr);
    ~TFrameFieldLinks() override;

    void Add(const QString &AFieldName, QWidget *AEditor);
    // Points every link at the bind source's data set (now and when it changes).
    void SetBindSource(QObject *ABindSource);
    void SetActive(bool AValue);
    bool Active() const { return FActive; }
    TBindingsList *BindingsList() const { return FBindings.get(); }
    TQelDataSet *DataSet() const { return FDataSet; }

private:
    void Relink();

    struct TLink
    {
        QString FieldName;
        QPointer<QWidget> Editor;
    };
    std::vector<TLink> FLinks;
    std::unique_ptr<TBindingsList> FBindings;
    QPointer<QObject> FBindSource;
    QMetaObject::Connection FResetConnection;
    TQelDataSet *FDataSet = nullptr;
    bool FActive = true;
};
} // namespace qel

// The search-engine fields, the handle and the tags of the focused product.
class TFrameProductMeta : public TFrameBind
{
    Q_OBJECT

public:
    explicit TFrameProductMeta(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);
    ~TFrameProductMeta() override;

    TQelKeyVerticalGrid *Grid() const { return vgData; }
    qel::TFrameFieldLinks *Links() const { return FLinks; }

protected:
    void DoSetBindSourceDB(QObject *AValue) override;
    // The links are off while the list reloads: the editors take no input meanwhile.
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("seo"); }
    // Off while the tab is hidden too: the tags editor rebuilt for every product the merchant
    // passes costs most of a product change, and nothing here validates what it shows.
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void UpdateLinksActive();

    TQelKeyVerticalGrid *vgData = nullptr;
    qel::TFrameFieldLinks *FLinks = nullptr;
    bool FUpdating = false;
};
