#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "Qel.FMX.StdCtrls.h"

class QFrame;
class QListWidget;
class QListWidgetItem;

// An edit presentation that suggests completions from a lookup list: every value that starts
// with the edit's text (ignoring letter case) is listed in a popup below the edit. The
// presentation lives as long as its edit. Its settings are the edit's model data
// "lookup_list" (a string list) and "on_select_item" (a notify event, called with the
// presentation when the merchant takes a suggestion).
class TStyledAutocompleteEdit : public QObject
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 28;

    explicit TStyledAutocompleteEdit(QLineEdit *AEdit);

    // The presentation of an edit, when it has this one.
    static TStyledAutocompleteEdit *Of(const QLineEdit *AEdit);

    void SetModelData(const QString &AName, const QVariant &AValue);
    const QStringList &LookupValues() const { return FLookupValues; }
    int DropDownCount() const { return FDropDownCount; }

    QLineEdit *Edit() const { return FEdit; }
    QFrame *Popup() const { return FPopup; }
    QListWidget *List() const { return FList; }
    bool IsPopupOpen() const;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void TextChanged(const QString &AText);
    void ShowMatches(const QString &AText);
    bool EditKeyPress(QKeyEvent *AEvent);
    void ClosePopup();
    void PlacePopup();
    void TakeItem(QListWidgetItem *AItem);

    QPointer<QLineEdit> FEdit;
    QFrame *FPopup = nullptr;
    QListWidget *FList = nullptr;
    QStringList FLookupValues;
    int FDropDownCount = 8;
    bool FBackspacing = false;
    qel::TNotifyEvent FOnSelectItem;
};

namespace qel {
// The presentation name an edit names to get the autocomplete presentation.
inline QString AutocompleteEditStyleName()
{
    return QStringLiteral("AutocompleteEditStyle");
}
// Gives the edit the presentation registered under that name; nothing for an unknown name.
QObject *SetEditPresentation(QLineEdit *AEdit, const QString &APresentationName);
// Registers the presentation under its name (start-up) and withdraws it (shut-down).
void RegisterEditStyleClasses();
void UnregisterEditStyleClasses();
} // namespace qel
