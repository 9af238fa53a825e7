#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "Qel.DataSet.h"

class TQelDataSetModel;
class TQelGrid;
class TQelGridColumn;

using TColumnStyle = QString;

// How a view declares one grid column. Each setter changes this record and returns a copy, so
// calls chain.
struct TColumnParams
{
    QString FName;
    QString FCaption;
    int FWidth = -1;
    TColumnStyle FColumnStyle = QStringLiteral("StringColumn");
    bool FReadOnly = false;
    int FMinWidth = 20;
    int FMaxWidth = 800;

    static TColumnParams Create(const QString &AName);
    TColumnParams SetCaption(const QString &ACaption);
    TColumnParams SetWidth(int AWidth);
    TColumnParams SetColumnStyle(const TColumnStyle &AColumnStyle);
    TColumnParams SetReadOnly(bool AReadOnly);
    TColumnParams SetMinWidth(int AMinWidth);
    TColumnParams SetMaxWidth(int AMaxWidth);
    // The width helpers can neither grow nor shrink the column.
    TColumnParams SetFixedWidth(int AWidth);
};

// One column of a grid link: the field it shows and the grid column made for it while the link
// is active. Its width is the grid column's width.
class TLinkGridToDataSourceColumn
{
public:
    static constexpr float DefaultWidth = 80;

    virtual ~TLinkGridToDataSourceColumn() = default;

    QString MemberName;
    QString Header;
    TColumnStyle ColumnStyle = QStringLiteral("StringColumn");
    bool ReadOnly = false;

    // The grid column's width while there is one.
    float Width() const;
    void SetWidth(float AValue);
    TQelGridColumn *GridColumn() const { return FGridColumn; }
    void SetGridColumn(TQelGridColumn *AColumn);

private:
    float FWidth = DefaultWidth;
    QPointer<TQelGridColumn> FGridColumn;
};

// A link column that remembers its declared width and its width bounds.
class TQelLinkGridToDataSourceColumn : public TLinkGridToDataSourceColumn
{
public:
    // The declared width; the current width while none is declared (0 or less).
    int DefWidth() const;
    void SetDefWidth(int AValue);
    int MinWidth = 20;
    int MaxWidth = 800;

    float HCheckWidth(float ANewWidth) const;
    bool HInflateWidth(float AValue);

private:
    int FDefWidth = 0;
};

// The link components of a bindings list.
class TQelBindLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool Active() const = 0;
    virtual void SetActive(bool AValue) = 0;
};

// Links a grid to a data set: the grid's columns are made from the link columns (the column
// class by its style name), and the grid's current row moves the data set.
class TLinkGridToDataSource : public TQelBindLink
{
    Q_OBJECT

public:
    TLinkGridToDataSource(TQelGrid *AGrid, TQelDataSet *ADataSource);
    ~TLinkGridToDataSource() override;

    TQelGrid *Grid() const { return FGrid; }
    TQelDataSet *DataSource() const { return FDataSource; }
    const std::vector<std::unique_ptr<TLinkGridToDataSourceColumn>> &Columns() const
    {
        return FColumns;
    }
    TLinkGridToDataSourceColumn *AddColumn(std::unique_ptr<TLinkGridToDataSourceColumn> AColumn);

    bool Active() const override { return FActive; }
    void SetActive(bool AValue) override;

private:
    void BuildGridColumns();

    QPointer<TQelGrid> FGrid;
    TQelDataSet *FDataSource = nullptr;
    std::vector<std::unique_ptr<TLinkGridToDataSourceColumn>> FColumns;
    bool FActive = false;
    QMetaObject::Connection FCurrentConnection;
};

// How a link reads, writes and watches one kind of control. Adapters are found for the
// control's class or its nearest registered base class.
class TQelControlAdapter
{
public:
    explicit TQelControlAdapter(QWidget *AControl) : FControl(AControl) {}
    virtual ~TQelControlAdapter() = default;
    QWidget *Control() const { return FControl; }

    virtual QVariant Value() const = 0;
    // Writing a value is never a user's change.
    virtual void SetValue(const QVariant &AValue) = 0;
    // AHandler runs on every change the user makes (not on SetValue).
    virtual QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                                      std::function<void()> AHandler) = 0;
    // List controls: the choices as display texts with their values; false when the control
    // has no list.
    virtual bool Fill(const QStringList &ADisplays, const QVariantList &AValues);
    // False while what the control holds is no value of its kind (a text that is no number):
    // the link then leaves the field as it is.
    virtual bool HasValue() const { return true; }

private:
    QPointer<QWidget> FControl;
};

namespace qel {
using TControlAdapterFactory = std::function<std::unique_ptr<TQelControlAdapter>(QWidget *)>;

class TControlAdapters final
{
public:
    static TControlAdapters &Instance();
    void Register(const QMetaObject *AClass, TControlAdapterFactory AFactory);
    template <typename TControl, typename TAdapter> void Register()
    {
        Register(&TControl::staticMetaObject, [](QWidget *AControl) {
            return std::make_unique<TAdapter>(static_cast<TControl *>(AControl));
        });
    }
    // The adapter of the control's class or its nearest registered base; nullptr for none.
    std::unique_ptr<TQelControlAdapter> Create(QWidget *AControl) const;

private:
    TControlAdapters();
    std::vector<std::pair<const QMetaObject *, TControlAdapterFactory>> FFactories;
};

// Registers the adapters of QLineEdit (textEdited is the user's change) and QComboBox
// (activated).
void RegisterDataBindClasses();
} // namespace qel

// Links a control to a field of a data set. The control follows the current row; only a
// user's change in the control puts the data set into edit state and sets the field, at once
// (every link tracks). A row editor whose properties object converts its text (numbers) is
// read and written through that object, so what is stored is the value shown. While a link that was
// active is off (a frame's update, say), its control takes no input: keys typed then would show and
// be lost when the link comes back.
class TLinkControlToField : public TQelBindLink, public IQelDataSetObserver
{
    Q_OBJECT

public:
    TLinkControlToField(QWidget *AControl, TQelDataSet *ADataSource, const QString &AFieldName);
    ~TLinkControlToField() override;

    QWidget *Control() const { return FControl; }
    TQelDataSet *DataSource() const { return FDataSource; }
    const QString &FieldName() const { return FFieldName; }

    bool Active() const override { return FActive; }
    void SetActive(bool AValue) override;

    void DataSetNotify(TQelDataSet *ADataSet, const TDataSetNotification &ANote) override;

protected:
    TQelControlAdapter *Adapter() const { return FAdapter.get(); }
    // Shows the field of the current row in the control.
    void FieldToControl();
    virtual void Activated() {}

private:
    void UserChanged();
    // Keeps the merchant's input away from the control (and its inner editors) while the
    // link is off; false lifts the block.
    void BlockInput(bool ABlock);

    QPointer<QWidget> FControl;
    TQelDataSet *FDataSource = nullptr;
    QString FFieldName;
    std::unique_ptr<TQelControlAdapter> FAdapter;
    QMetaObject::Connection FUserConnection;
    std::unique_ptr<QObject> FInputBlock;
    bool FActive = false;
    bool FWriting = false;
};

// A control whose list is filled from a data set model (the fill source): each choice shows the
// fill display field and carries the fill value field; the chosen value goes to the field.
class TLinkFillControlToField : public TLinkControlToField
{
    Q_OBJECT

public:
    TLinkFillControlToField(QWidget *AControl, TQelDataSet *ADataSource, const QString &AFieldName,
                            TQelDataSetModel *AFillDataSource, const QString &AFillValueFieldName,
                            const QString &AFillDisplayFieldName);

    bool AutoFill() const { return FAutoFill; }
    void SetAutoFill(bool AValue) { FAutoFill = AValue; }
    bool AutoActivate() const { return FAutoActivate; }
    void SetAutoActivate(bool AValue) { FAutoActivate = AValue; }
    void FillList();

protected:
    void Activated() override;

private:
    QPointer<TQelDataSetModel> FFillDataSource;
    QString FFillValueFieldName;
    QString FFillDisplayFieldName;
    bool FAutoFill = true;
    bool FAutoActivate = true;
};

// Owns its links.
class TBindingsList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TBindingsList() override;
    template <typename T> T *Add(std::unique_ptr<T> ALink)
    {
        T *link = ALink.get();
        FLinks.push_back(std::move(ALink));
        return link;
    }
    const std::vector<std::unique_ptr<TQelBindLink>> &Links() const { return FLinks; }

private:
    std::vector<std::unique_ptr<TQelBindLink>> FLinks;
};

// The width arithmetic of link columns, on which the automatic column widths build.
TQelLinkGridToDataSourceColumn *AddLinkGridColumn(TLinkGridToDataSource *ALink,
                                                  const TColumnParams &AParams);
int SumColumnDefWidths(const TLinkGridToDataSource *ALink);
double ColumnWidthPercent(const TLinkGridToDataSourceColumn *AColumn, float ATotalWidth);
float ClampColumnWidth(const TLinkGridToDataSourceColumn *AColumn, float AWidth);
bool InflateColumnWidth(TLinkGridToDataSourceColumn *AColumn, float ADelta);
void SetClampedColumnWidth(TLinkGridToDataSourceColumn *AColumn, float AWidth);

TLinkGridToDataSource *CreateLinkGridToDataSource(TBindingsList *AList, TQelGrid *AGrid,
                                                  TQelDataSet *ADataSource);
TLinkControlToField *CreateLinkControlToField(TBindingsList *AList, const QString &AFieldName,
                                              QWidget *AControl, TQelDataSet *ADataSource);
TLinkFillControlToField *CreateLinkFillControlToField(TBindingsList *AList,
                                                      const QString &AFieldName,
                                                      const QString &AFillValueFieldName,
                                                      TQelDataSetModel *AFillDataSource,
                                                      TQelDataSet *ADataSource, QWidget *AControl,
                                                      const QString &AFillDisplayFieldName);
void SetBindingsActive(TBindingsList *AList, bool AActive);
