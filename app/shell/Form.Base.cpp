#include "Form.Base.h"

#include "Qel.FMX.FormBorders.Win.h"
#include "Qel.FMX.Objects.h"

TFormBase::TFormBase(QWidget *AOwner) : QWidget(AOwner, Qt::Window)
{
    resize(640, 480);
    // The styled border of the program's windows, when the service is in place.
    if (const auto service = qel::WindowBorderService())
        service->CreateWindowBorder(this);
}
