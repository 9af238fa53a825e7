/*
 * Keeps the padding of a window's styled border in step with the frame the window system draws,
 * and shows a picture in that border. A border object is a child of its window and filters the
 * window's events: a resize sets the padding again, a style change marks the looked-up parts as
 * stale. SetImage acts on that mark and looks the parts up again before it uses the glyph. The
 * service that makes borders is one shared pointer, empty until installed.
 */
#include "Qel.FMX.FormBorders.Win.h"

#include <cstdlib>

#include <QEvent>
#include <QWindow>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Objects.h"

namespace {
std::shared_ptr<IFMXWindowBorderService> GService;

// The frame the window system draws round the window's client area.
QMargins SystemFrame(const QWidget *AForm)
{
    // A window without a native handle has no frame to report yet, so its margins count as 0.
    if (const QWindow *window = AForm->windowHandle())
        return window->frameMargins();
    return QMargins();
}
} // namespace

TQelWindowBorderWin *TQelFMXWindowBorderService::CreateWindowBorder(QWidget *AForm)
{
    return AForm ? new TQelWindowBorderWin(AForm) : nullptr;
}

TQelWindowBorderWin::TQelWindowBorderWin(QWidget *AForm) : QObject(AForm), FForm(AForm)
{
    setObjectName(QStringLiteral("windowborder"));
    if (AForm)
        AForm->installEventFilter(this);
}

TQelWindowBorderWin::~TQelWindowBorderWin()
{
    FGlyph = nullptr;
    if (FForm)
        FForm->removeEventFilter(this);
}

TQelWindowBorderWin *TQelWindowBorderWin::Of(const QWidget *AForm)
{
    // Searching direct children keeps the border of a window nested deeper from being taken for
    // this one's.
    return AForm ? AForm->findChild<TQelWindowBorderWin *>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

void TQelWindowBorderWin::ApplyStyle()
{
    FGlyph = nullptr;
    FStyleLink = nullptr;
    FStyleApplied = true;
    if (!FForm)
        return;
    QWidget *link = nullptr;
    if (FindStyleControl(FForm, QStringLiteral("windowborderstyle"), link))
        FStyleLink = link;
    FGlyph = qobject_cast<qel::TGlyph *>(qel::FindStylePart(
        FStyleLink ? FStyleLink.data() : FForm.data(), QStringLiteral("glyphstyle")));
    Resized();
}

void TQelWindowBorderWin::SetImage(int AIndex, qel::TImageList *AImages)
{
    // A null glyph also leads to a new lookup, because the pointer clears itself when the style
    // part is deleted.
    if (!FStyleApplied || !FGlyph)
        ApplyStyle();
    if (!FGlyph)
        return;
    FGlyph->SetImageIndex(AIndex);
    FGlyph->SetImages(AImages);
}

// A frame of 8, 31, 8, 8 (left, top, right, bottom) gives a padding of 8, 27, 8, 8; a top of 3
// gives 0.
QMargins TQelWindowBorderWin::FramePadding(const QMargins &AFrame)
{
    // The top loses 4 pixels of the frame to the caption; it never goes below 0.
    return QMargins(std::abs(AFrame.left()), qMax(0, std::abs(AFrame.top()) - 4),
                    qMax(0, AFrame.right()), qMax(0, AFrame.bottom()));
}

bool TQelWindowBorderWin::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FForm) {
        if (AEvent->type() == QEvent::Resize)
            Resized();
        else if (AEvent->type() == QEvent::StyleChange || AEvent->type() == QEvent::Polish)
            FStyleApplied = false;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

void TQelWindowBorderWin::Resized()
{
    if (FForm && FStyleLink)
        FStyleLink->setContentsMargins(FramePadding(SystemFrame(FForm)));
}

namespace qel {
void InstallWindowBorderService()
{
    GService = std::make_shared<TQelFMXWindowBorderService>();
}

void UninstallWindowBorderService()
{
    GService.reset();
}

std::shared_ptr<IFMXWindowBorderService> WindowBorderService()
{
    return GService;
}
} // namespace qel
