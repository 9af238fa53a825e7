#pragma once

#include <QDoubleSpinBox>
#include <QObject>

// What a number box keeps beside its value: the wheel's step and whether the wheel counts.
class TQelNumberBoxModel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    double VertIncrement = 5;
    bool UseMouseWheel = true;
};

// A number box whose value only changes by typing, its up and down buttons and, with
// UseMouseWheel, the wheel (by VertIncrement). Arrow and page keys do not step it.
class TQelNumberBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit TQelNumberBox(QWidget *AParent = nullptr);
    ~TQelNumberBox() override;

    TQelNumberBoxModel *Model() const { return FModel; }
    double VertIncrement() const { return FModel->VertIncrement; }
    // A negative increment is stored as 0.
    void SetVertIncrement(double AValue);
    bool UseMouseWheel() const { return FModel->UseMouseWheel; }
    void SetUseMouseWheel(bool AValue) { FModel->UseMouseWheel = AValue; }

    void stepBy(int ASteps) override;

signals:
    // The merchant changed the value (typing, a button, the wheel), after the change.
    void UserChanged();

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;

private:
    TQelNumberBoxModel *FModel = nullptr;
    bool FUserAction = false;
};

namespace qel {
void RegisterNumberBoxClasses();
} // namespace qel
