#include "Form.Base.h"

#include <QKeyEvent>

TFormBase::TFormBase(QWidget *AOwner) : QWidget(AOwner, Qt::Window)
{
    resize(640, 480);
}

void TFormBase::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier)
    {
        close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}
