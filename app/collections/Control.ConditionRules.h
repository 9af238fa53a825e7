#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "Qel.FMX.Controls.h"

class QLineEdit;
class QPushButton;
class TQelComboBox;

// One rule of a smart collection: its column, relation and condition, shown read-only in a
// bordered row with a delete button. Each choice is found by its exact value.
class TConditionRules : public QWidget, public IControlAutoSize
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 36;
    static constexpr int RowSpacing = 8;
    static constexpr int ComboWidth = 150;
    static constexpr int DeleteWidth = 32;
    static constexpr int DeleteLeftMargin = 4;

    explicit TConditionRules(QWidget *AParent = nullptr);
    ~TConditionRules() override;

    // The value of the chosen item; empty when none is chosen.
    QString Column() const;
    // Chooses the item whose value equals AValue exactly; none when no item has it.
    void SetColumn(const QString &AValue);
    QString Relation() const;
    void SetRelation(const QString &AValue);
    QString Condition() const;
    void SetCondition(const QString &AValue);

    TQelComboBox *ColumnBox() const { return FColumn; }
    TQelComboBox *RelationBox() const { return FRelation; }
    QLineEdit *ConditionEdit() const { return FCondition; }
    QPushButton *DeleteButton() const { return FDelete; }

    // The shared operations of the styled controls.
    bool TurnOffBorder() { return TryTurnOffBorder(this); }
    QColor SetBGColor(const QColor &AColor, bool AFill)
    {
        return TrySetBGColor(this, AColor, AFill);
    }
    void ApplyIdealSize(const QSizeF &ASize) { ApplyAutoSize(this, ASize); }
    void Capture() { CaptureMouse(this); }
    bool IsCaptured() const { return IsMouseCaptured(this); }
    bool IsDestroyingState() const { return qel::IsDestroying(this); }
    // The object names from the window down to this row, joined with ".".
    QString FullNamePath() const;

    // IControlAutoSize: the row keeps its fixed height.
    bool GetAutoSize() override { return false; }
    void CalcIdealSize(QSizeF &ASize) override;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    static void SelectValue(TQelComboBox *ABox, const QString &AValue);
    TQelComboBox *CreateBox(const QString &AName, const char *const (*AItems)[2], int ACount);

    QWidget *FPanel = nullptr;
    TQelComboBox *FColumn = nullptr;
    TQelComboBox *FRelation = nullptr;
    QLineEdit *FCondition = nullptr;
    QPushButton *FDelete = nullptr;
};
