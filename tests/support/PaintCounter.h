/*
 * An event filter on one widget that counts its paint events and passes them on.
 */
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace qel::test {

// Counts the paints a widget receives from the counter's making on.
class TPaintCounter final : public QObject
{
public:
    explicit TPaintCounter(QWidget *AWidget) : FWidget(AWidget)
    {
        if (FWidget)
            FWidget->installEventFilter(this);
    }
    ~TPaintCounter() override
    {
        if (FWidget)
            FWidget->removeEventFilter(this);
    }
    Q_DISABLE_COPY_MOVE(TPaintCounter)

    int Paints() const { return FPaints; }

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            ++FPaints;
        // False hands the event on to the widget, which still paints as usual.
        return false;
    }

private:
    // Turns null if the widget is deleted first; the destructor then removes nothing.
    QPointer<QWidget> FWidget;
    int FPaints = 0;
};

} // namespace qel::test
