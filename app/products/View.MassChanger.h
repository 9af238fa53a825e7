#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include "Qel.FMX.MassChanger.FieldAction.h"
#include "Qel.FMX.VerticalGrid.h"
#include "View.Content.h"

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class TBindingsList;
class TFrameProgress;
class TItemRuleRow;
class TLinkGridToDataSource;
class TQelComboBox;
class TQelDataSet;
class TQelGrid;
class TViewModelChanges;

// One field the mass changer may change: the record field, its row parameters (caption,
// editor kind, required) and its actions, "Set to" and "Replace" first.
struct TMassLineConfig
{
    QString FieldName;
    TVerticalGridRowParams Param;
    QList<TQelMassChangerFieldActionClass> Actions;
};

// A field some rule line has chosen, with that line's action; rebuilt for every preview.
struct TMassLineResult
{
    TMassLineConfig *Config = nullptr;
    TQelMassChangerFieldAction *Action = nullptr;
};

// Changes fields of many records at once by rules, over a fresh view model of the list's
// class that loads exactly the list's selection.
class TViewMassChanger : public TViewContent
{
    Q_OBJECT

public:
    explicit TViewMassChanger(QWidget *AOwner = nullptr);
    ~TViewMassChanger() override;

    // Takes AViewModel (a new one of the list's class) with the list's selected IDs and
    // listens to it.
    void AddModel(std::unique_ptr<TViewModelChanges> AViewModel, const QVariantList &ASelectedIDs);
    // A new view model of AViewModel's class with a copy of its selection.
    template <class T> void AddModel(T *AViewModel)
    {
        AddModel(std::make_unique<T>(), AViewModel && AViewModel->SelectedIDs()
                                            ? *AViewModel->SelectedIDs()
                                            : QVariantList());
    }
    void AddField(const QString &AField, const TVerticalGridRowParams &AProp,
                  const QList<TQelMassChangerFieldActionClass> &AActions = {});
    // The first rule line.
    void Init();

    const std::vector<std::unique_ptr<TMassLineConfig>> &Fields() const { return FFields; }
    const std::vector<TMassLineResult> &Results() const { return FResults; }
    TViewModelChanges *ViewModel() const { return FViewModel.get(); }
    QList<TItemRuleRow *> Lines() const;
    // The configs chosen by the lines other than AExcept.
    QList<const TMassLineConfig *> ChosenConfigs(const TItemRuleRow *AExcept) const;

    // Builds the preview; true when it was built (the lines passed the check, the selection
    // loaded).
    bool BuildPreview();
    // Builds the preview and hands the new values to the view model's mass save.
    bool ApplyActions();
    void AddLine();
    // After confirmation: one empty line.
    void ClearAll();
    // Frees the line once the current event (its button's click) is over.
    void RemoveLine(TItemRuleRow *ALine);
    // Restyles every line: the clear buttons, "Add line" and "Preview".
    void UpdateLines();

    QAction *ActionPreview() const { return FActionPreview; }
    QAction *ActionAddLine() const { return FActionAddLine; }
    QAction *ActionClearAll() const { return FActionClearAll; }
    QAction *ActionApply() const { return FActionApply; }
    QListWidget *ListBox() const { return FListBox1; }
    QTabWidget *TabControl() const { return FTabControl1; }
    TQelGrid *GridOLD() const { return FGridOLD; }
    TQelGrid *GridNEW() const { return FGridNEW; }
    TQelDataSet *PreviewTable() const { return FMemTableOLD.get(); }
    QLabel *InfoHintBottom() const { return FInfoHintBottom; }
    void SetBottomHint(const QString &AText);

    // The store's limit on a bulk variant change, in words a merchant understands; true when
    // AMessage was that limit.
    static bool RewriteInputSizeError(QString &AMessage);
    // What a required field's check refuses: no value, a null or an empty text.
    static bool IsEmptyValue(const QVariant &AValue);

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

protected:
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;
    // The list's resizes re-fit the lines' widths.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateHeader();
    void CreateMainTab();
    void CreatePreviewTab();
    void CreateFooter();
    void CreateActions();
    void LinkGridsTogether();
    QStringList ChangedFields() const;
    // The early part of the check: the editors read, the results rebuilt, "Set to" and
    // "Replace" on required fields refused for an empty value.
    bool CheckLines();
    // The rest of it: a computed action on a required field refused when a row's new value
    // is empty.
    bool CheckComputedValues();
    bool LoadSelection();
    void BuildGridColumns(bool AShowTitle);
    void BuildPreviewTable(bool AShowTitle);
    void ComputeNewValues();
    void WarnEmpty(const TMassLineConfig &AConfig);
    void CloseWith(int AModalResult);

    std::vector<std::unique_ptr<TMassLineConfig>> FFields;
    std::vector<TMassLineResult> FResults;
    TFrameProgress *FProgress = nullptr;
    std::unique_ptr<TViewModelChanges> FViewModel;
    QVariantList FSelectedIDs; // the copy the view model refers to
    std::unique_ptr<TQelDataSet> FMemTableOLD;
    bool FRefreshFailed = false;
    bool FBusy = false;

    QWidget *FHeader = nullptr;
    QLabel *FLabelTitle = nullptr;
    QTabWidget *FTabControl1 = nullptr;
    QListWidget *FListBox1 = nullptr;
    QWidget *FLayoutGridOLD = nullptr;
    QSplitter *FSplitter1 = nullptr;
    TQelGrid *FGridOLD = nullptr;
    TQelGrid *FGridNEW = nullptr;
    QLabel *FInfoHintBottom = nullptr;
    TBindingsList *FBindingsOLD = nullptr;
    TBindingsList *FBindingsNEW = nullptr;
    TLinkGridToDataSource *FLinkOLD = nullptr;
    TLinkGridToDataSource *FLinkNEW = nullptr;
    bool FSyncing = false;

    QAction *FActionPreview = nullptr;
    QAction *FActionAddLine = nullptr;
    QAction *FActionClearAll = nullptr;
    QAction *FActionApply = nullptr;
    QAction *FActionCancel = nullptr;
    QAction *FActionPreviewBack = nullptr;
};

// One rule line: the field, its action, the action's value editors and the clear button.
class TItemRuleRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MinHeight = 50;

    explicit TItemRuleRow(TViewMassChanger *AMass, QWidget *AParent = nullptr);
    ~TItemRuleRow() override;

    // The configured fields less those other lines have chosen; the own choice stays.
    void FillFields();
    // Chooses the field by name (nothing when it is not offered); false when not offered.
    bool SelectField(const QString &AFieldName);
    // Chooses the action by its index in the field's actions (clamped to the last).
    void SelectAction(int AIndex);
    TMassLineConfig *Config() const;
    QString FieldName() const { return FFieldName; }
    TQelMassChangerFieldAction *FieldAction() const { return FFieldAction; }
    TQelComboBox *FieldBox() const { return FSelectField; }
    TQelComboBox *ActionBox() const { return FSelectAction; }
    QPushButton *ButtonClear() const { return FButtonClear; }
    // Re-evaluates the clear button.
    void Restyle(bool AMoreThanOne);

signals:
    void HeightChanged(TItemRuleRow *ALine);

private:
    void FieldChosen();
    void ActionChosen();

    TViewMassChanger *FMass = nullptr;
    QPushButton *FButtonClear = nullptr;
    TQelComboBox *FSelectField = nullptr;
    TQelComboBox *FSelectAction = nullptr;
    QPointer<TQelMassChangerFieldAction> FFieldAction;
    TMassLineConfig *FConfig = nullptr; // the field box's tag object
    QString FFieldName;                 // the field box's tag string
    bool FFilling = false;
};
