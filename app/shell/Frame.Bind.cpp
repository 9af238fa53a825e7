/*
 * The constructor stores the source directly, so DoSetBindSourceDB does not run for it.
 */
#include "Frame.Bind.h"

TFrameBind::TFrameBind(QWidget *AOwner, QObject *ABindSource)
    : TFrameBase(AOwner), FBindSourceDB(ABindSource)
{
}

TFrameBind::~TFrameBind()
{
    FBindSourceDB = nullptr;
}
