#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

// A check list of fields in groups: every field starts checked, a group header's double click
// inverts its enabled fields, and a footer counts the checked ones.
class TFrameFieldsSelector : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameFieldsSelector(QWidget *AParent = nullptr);

    QListWidgetItem *AddGroup(const QString &ATitle);
    // A checked item showing ATitle (translated) that stands for AFieldName.
    QListWidgetItem *AddFeild(const QString &ATitle, const QString &AFieldName);
    // The field names of the checked items, in list order.
    QStringList Selected() const;

    // The highlighted items, or every item; group headers and disabled items never change.
    void CheckSelected(bool AChecked);
    void CheckAll(bool AChecked);

    QListWidget *ListBoxFields() const { return FListBoxFields; }
    QLabel *Footer() const { return FFooter; }

private:
    static bool IsGroupHeader(const QListWidgetItem *AItem);
    static bool IsChangeable(const QListWidgetItem *AItem);
    static void Toggle(QListWidgetItem *AItem);
    void ItemDoubleClicked(QListWidgetItem *AItem);
    void UpdateFooter();
    QToolButton *AddToolButton(QWidget *ABar, const QString &AName, const QString &AText,
                               const QString &AIcon);

    QListWidget *FListBoxFields = nullptr;
    QLabel *FFooter = nullptr;
};
