#pragma once

#include <QStringList>

#include "Export.Mutation.h"
#include "View.Content.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TFrameCSVSettings;
class TFrameFieldsSelector;
class TFrameProgress;
class TViewModelChanges;

// The products export wizard: what to export, which fields, and where to write. It queues one
// bulk-query job and closes; the job reports the outcome through toasts when the store is done.
class TViewExport : public TViewContent
{
    Q_OBJECT
public:
    explicit TViewExport(QWidget *AOwner = nullptr);
    ~TViewExport() override;

    // Keeps a copy of the list's selected product IDs (the only part of the list's view model
    // the export reads), so the wizard never points into the list.
    void AddModel(TViewModelChanges *AViewModel);
    void Init() {}

    // Checks the target, asks before overwriting, queues the job; true when it was queued.
    bool DoExport();

    // The bulk query of the chosen fields: the selected products when IDs are given, else all.
    static QString ExportQuery(const QStringList &AFields, const QStringList &ASelectedIDs);
    // {"ids": [...]} for a selection, else empty.
    static QString ExportVariables(const QStringList &ASelectedIDs);
    // The documents folder combined with "products_export_YYYY_MM_DD_HH_NN" and AExtension.
    static QString DefaultFileName(const QString &AExtension);
    // The job's completion, on the pool thread that ran it. A function of the job alone: the
    // job outlives the wizard.
    static void ExportDone(TMutationItem *ASender);

    QLabel *LabelTitle() const { return FLabelTitle; }
    QStackedWidget *TabControlWizard() const { return FTabControlWizard; }
    TFrameFieldsSelector *FieldsSelector() const { return FFieldsSelector; }
    TFrameCSVSettings *CSVSettings() const { return FCSVSettings; }

protected:
    QString GetViewTitle() override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QWidget *AddPage(const QString &AName, const QString &ATitle, const QString &ASubtitle);
    void CreateKindPage();
    void CreateFieldsPage();
    void CreateTargetPage();
    void CreateFooter();
    QLineEdit *AddFileEdit(QWidget *ALayout, const QString &AName, const QString &AFilter,
                           const QString &AExtension);
    void FillFields();
    void TabControlWizardChange();
    void UpdateTargetLayouts();
    void ExportActionExecute();
    void CloseWith(int AModalResult);
    void SetPage(int AIndex);
    // Next and Back: the page slides in.
    void SlidePage(int AIndex);

    QStringList FSelectedIDs;
    TFrameProgress *FProgress = nullptr;
    QWidget *FHeader = nullptr;
    QLabel *FLabelTitle = nullptr;
    QWidget *FLayoutHedaer = nullptr;
    QStackedWidget *FTabControlWizard = nullptr;
    TFrameFieldsSelector *FFieldsSelector = nullptr;
    TFrameCSVSettings *FCSVSettings = nullptr;
    QRadioButton *FRadioButtonSelected = nullptr;
    QRadioButton *FRadioButtonTargetCSV = nullptr;
    QRadioButton *FRadioButtonTargetJSONL = nullptr;
    QRadioButton *FRadioButtonAfterNothing = nullptr;
    QRadioButton *FRadioButtonAfterOpenDir = nullptr;
    QWidget *FLayoutFileCSV = nullptr;
    QWidget *FLayoutFileJSONL = nullptr;
    QLineEdit *FEditFileCSV = nullptr;
    QLineEdit *FEditFileJSONL = nullptr;
    QPushButton *FBtnOk = nullptr;
    QPushButton *FButtonPrev = nullptr;
    QAction *FActionExport = nullptr;
    QAction *FActionNext = nullptr;
    QAction *FActionPrev = nullptr;
    QAction *FActionCancel = nullptr;
};
