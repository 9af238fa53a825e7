#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TBindingsList;
class TQelDataSet;

namespace qel {
// The data set behind a bind source (a data set model); nullptr for none.
TQelDataSet *BindSourceDataSet(const QObject *ABindSource);

// The field links of a record-editor frame: each editor linked to the same-named field of the
// bind source's data set, made again whenever the bind source shows another data set.
class TFrameFieldLinks final : public QObject
{
    Q_OBJECT

public:
    // Makes the link of AEditor to AFieldName of ADataSet in ABindings.
    using TLinkMaker = std::function<void(TBindingsList *ABindings, const QString &AFieldName,
                                          QWidget *AEditor, TQelDataSet *ADataSet)>;

    explicit TFrameFieldLinks(QObject *AParent = nullptr);
    ~TFrameFieldLinks() override;

    // Without AMaker the editor gets a plain control-to-field link.
    void Add(const QString &AFieldName, QWidget *AEditor, TLinkMaker AMaker = {});
    // Points every link at the bind source's data set (now and when it changes).
    void SetBindSource(QObject *ABindSource);
    void SetActive(bool AValue);
    bool Active() const { return FActive; }
    TBindingsList *BindingsList() const { return FBindings.get(); }
    TQelDataSet *DataSet() const { return FDataSet; }

private:
    struct TLink
    {
        QString FieldName;
        QPointer<QWidget> Editor;
        TLinkMaker Maker;
    };

    void Relink();
    void MakeLink(const TLink &ALink);

    std::vector<TLink> FLinks;
    std::unique_ptr<TBindingsList> FBindings;
    QPointer<QObject> FBindSource;
    QMetaObject::Connection FResetConnection;
    TQelDataSet *FDataSet = nullptr;
    bool FActive = true;
};
} // namespace qel
