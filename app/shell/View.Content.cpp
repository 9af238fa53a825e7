/*
 * Gives a content view a one-pixel margin, with none at the top, when its base has already made a
 * layout, and reports each showing as a screen, logging a report that throws.
 */
#include "View.Content.h"

#include <QLayout>

#include "Qel.FMX.Analytics.Google.h"
#include "Qel.Logs.h"

TViewContent::TViewContent(QWidget *AOwner) : TFrameBase(AOwner)
{
    if (QLayout *layout = this->layout())
        layout->setContentsMargins(1, 0, 1, 1);
}

void TViewContent::DoShow()
{
    TFrameBase::DoShow();
    try {
        if (const auto tracker = AnalyticsTracker())
            tracker->SendScreen(ClassName());
    } catch (const std::exception &E) {
        // A usage report never stops a screen from showing.
        Log::Exception(E, ClassName() + QStringLiteral(".DoShow"));
    }
}
