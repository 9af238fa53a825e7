/*
 * Declares a frame that pairs a list of option names with the values of the selected name, both
 * filled from a model that the frame owns and refreshes on each view update.
 */
#pragma once

#include <memory>

#include <QString>

#include "Frame.Base.h"

class QAction;
class QLineEdit;
class QListWidget;
class TModelProductOptions;

// The options of the focused product and the values of the chosen one, read-only.
class TFrameProductOptions : public TFrameBase
{
    Q_OBJECT

public:
    // Row heights in pixels. The option height also sets the height of the whole option list, so
    // the rows and the list have to use the same constant.
    static constexpr int OptionItemHeight = 32;
    static constexpr int ValueItemHeight = 36;

    explicit TFrameProductOptions(QWidget *AOwner = nullptr);
    ~TFrameProductOptions() override;

    TModelProductOptions *Model() const { return FModel.get(); }
    QListWidget *Options() const { return lbOptions; }
    QListWidget *Values() const { return lbValues; }
    QLineEdit *OptionName() const { return edtOptionName; }
    QAction *ActionAddOption() const { return FActionAddOption; }

protected:
    void DoUpdateView(const TModelArgs &Args) override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("options"); }

private:
    void Reload();
    void OptionSelected(int ARow);
    void FitOptionsHeight();

    // Created in the constructor and released in the destructor; Model() lends it without giving
    // up ownership.
    std::unique_ptr<TModelProductOptions> FModel;
    QAction *FActionAddOption = nullptr;
    QWidget *lOptions = nullptr;
    QListWidget *lbOptions = nullptr;
    QWidget *lbButtons = nullptr;
    QLineEdit *edtOptionName = nullptr;
    QListWidget *lbValues = nullptr;
};
