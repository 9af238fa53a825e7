#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "Qel.FMX.Dialogs.h"
#include "Qel.UITypes.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The program's modal input dialog: a shaded overlay as large as its owner window with a card
// of one labelled edit per prompt, OK (also Ctrl+Enter) and Cancel. A validator may refuse OK
// with a message, shown as a warning toast while the dialog stays; the result procedure gets
// the entered texts only when the dialog closes with OK.
class TAppDialogs final : public TShadedOverlayDialog
{
    Q_OBJECT
public:
    using TInputCloseDialogProc =
        std::function<void(TModalResult AModalResult, const QStringList &AValues)>;
    using TInputCloseQueryProc =
        std::function<void(TAppDialogs *ADialog, bool &ACanClose, QString &AMessage)>;

    // AOwner's window when AOwner is a window, else the program's main window; the dialog covers
    // it and is centred on it.
    explicit TAppDialogs(QWidget *AOwner = nullptr);
    ~TAppDialogs() override;

    // Builds the dialog, shows it modally through the one modal function and frees it; the
    // outcome reaches the caller only through AResultProc.
    static void InputDialog(QWidget *AOwner, const QString &ACaption,
                            TInputCloseQueryProc AValidatorProc, TInputCloseDialogProc AResultProc,
                            const QStringList &AValues, const QStringList &APrompts);

    void SetCaption(const QString &ACaption);
    void SetValidatorProc(TInputCloseQueryProc AValue) { FValidatorProc = std::move(AValue); }
    void SetResultProc(TInputCloseDialogProc AValue) { FResultProc = std::move(AValue); }
    // One row per prompt; AValues[i] (when there) is the initial text of row i.
    void BuildRows(const QStringList &APrompts, const QStringList &AValues);

    // Empty beyond the last edit.
    QString GetValue(int AIndex) const;
    int GetValuesCount() const { return int(FEdits.size()); }
    // Raises EListError beyond the last edit.
    void SetValue(int AIndex, const QString &AValue);

    TModalResult ModalResult() const { return result(); }
    QWidget *Panel() const;
    QWidget *CaptionRow() const { return lCaption; }
    QLabel *CaptionLabel() const { return txtCaption; }
    QPushButton *OkButton() const { return btnOk; }
    QPushButton *CancelButton() const { return btnCancel; }
    QPushButton *CloseButton() const { return btnClose; }
    const std::vector<QWidget *> &Rows() const { return FItems; }
    const std::vector<QLabel *> &Labels() const { return FLabels; }
    const std::vector<QLineEdit *> &Edits() const { return FEdits; }

    // The close query: only OK is checked; a refusal keeps the dialog open.
    void done(int AResult) override;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void AddRow(int AIndex, const QString &APrompt, const QStringList &AValues);
    void FitPanelHeight();

    TInputCloseDialogProc FResultProc;
    TInputCloseQueryProc FValidatorProc;
    // The rows, labels and edits are children of lClient, which frees them.
    std::vector<QWidget *> FItems;
    std::vector<QLabel *> FLabels;
    std::vector<QLineEdit *> FEdits;

    QWidget *lCaption = nullptr;
    QLabel *txtCaption = nullptr;
    QPushButton *btnClose = nullptr;
    QWidget *lClient = nullptr;
    QWidget *lFooter = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
