#pragma once

#include <QPointer>
#include <QToolButton>

#include "Qel.FMX.DialogService.h"

class QLineEdit;

// An ellipses button inside an edit that runs a file dialog. The dialog is the request the
// file-dialog function gets; the button owns it.
class TCommonDialogEditButton : public QToolButton
{
    Q_OBJECT

public:
    // The button sits at the right end of AEdit (when given) and keeps the edit's text clear
    // of it.
    explicit TCommonDialogEditButton(QLineEdit *AEdit = nullptr);
    ~TCommonDialogEditButton() override;

    QLineEdit *Edit() const { return FEdit; }
    // Runs the dialog; false when the merchant cancelled.
    virtual bool Execute();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void Place();

    QPointer<QLineEdit> FEdit;
};

// Opens a file: the edit's text presets the dialog's folder and file name, the chosen file
// becomes the edit's text.
class TOpenDialogEditButton : public TCommonDialogEditButton
{
    Q_OBJECT

public:
    explicit TOpenDialogEditButton(QLineEdit *AEdit = nullptr);

    qel::TFileDialogRequest &Dialog() { return FDialog; }
    bool Execute() override;

protected:
    qel::TFileDialogRequest FDialog;
};

class TSaveDialogEditButton : public TOpenDialogEditButton
{
    Q_OBJECT

public:
    explicit TSaveDialogEditButton(QLineEdit *AEdit = nullptr);
};

namespace qel {
void RegisterEditClasses();
} // namespace qel
