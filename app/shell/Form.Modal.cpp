/*
 * Runs a frame as a modal dialog. The static entry points build a window on the stack, give it the
 * frame through SetContent and wait in ShowOver for the result, which SetModalResult stores before
 * it closes the window. The frame is a child of the window only while the window lives. ShowDialog
 * with a ready frame leaves it to the caller, while ShowTool and the overload that takes a class
 * delete it.
 */
#include "Form.Modal.h"

#include <cmath>

#include <QKeyEvent>
#include <QLabel>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"

TFormModal::TFormModal(QWidget *AOwner) : TFormBase(AOwner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    qel::SetStyleLookup(this, QStringLiteral("backgroundmodalstyle"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPanelBG = new QWidget(this);
    FPanelBG->setObjectName(QStringLiteral("PanelBG"));
    qel::SetStyleLookup(FPanelBG, QStringLiteral("window.client.modal"));
    // The background covers the whole window, so it lets the mouse through to what lies around it.
    FPanelBG->setAttribute(Qt::WA_TransparentForMouseEvents);
    FPanelBG->lower();
    auto *grip = new QWidget(this);
    grip->setObjectName(QStringLiteral("LayoutSizeGrip"));
    grip->setFixedHeight(15);
    auto *gripLayout = new QHBoxLayout(grip);
    gripLayout->setContentsMargins(0, 0, 0, 0);
    gripLayout->addStretch();
    auto *sizeGrip = new QSizeGrip(grip);
    sizeGrip->setObjectName(QStringLiteral("SizeGrip1"));
    sizeGrip->setFixedSize(15, 15);
    gripLayout->addWidget(sizeGrip);
    // Keeps the grip at the bottom until SetContent puts a frame in its place.
    layout->addStretch();
    layout->addWidget(grip);
}

TFormModal::~TFormModal()
{
    // As a child the content would be deleted with the window, so it is detached first. A content
    // freed earlier has already cleared FContent.
    if (FContent) {
        FContent->Hide();
        FContent->setParent(nullptr);
    }
}

void TFormModal::SetContent(TFrameBase *AContent, const QSizeF &ASize)
{
    if (!AContent)
        return;
    FContent = AContent;
    resize(int(std::lround(ASize.width())), int(std::lround(ASize.height())));
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    AContent->setParent(this);
    // Index 0 pushes the stretch to 1 and the grip to 2. The factor of 1 gives the content all the
    // height except the grip's 15 pixels.
    layout->insertWidget(0, AContent, 1);
    // The stretch that held the place goes: the content fills the window.
    if (QLayoutItem *item = layout->itemAt(1); item && item->spacerItem())
        delete layout->takeAt(1);
    AContent->Show();
}

void TFormModal::showEvent(QShowEvent *AEvent)
{
    // The size is final here: the minimum and the content's layout have had their say.
    if (FCentreOn)
        move(FCentreOn->geometry().center() - rect().center());
    TFormBase::showEvent(AEvent);
}

void TFormModal::resizeEvent(QResizeEvent *AEvent)
{
    TFormBase::resizeEvent(AEvent);
    FPanelBG->setGeometry(rect());
    FPanelBG->lower();
}

void TFormModal::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier) {
        SetModalResult(mrCancel);
        return;
    }
    TFormBase::keyPressEvent(AEvent);
}

void TFormModal::SetHeaderHeight(int AValue)
{
    // The style reads the header height from the panel (a dotted name is no part path here).
    FPanelBG->setProperty("head.height", AValue);
}

void TFormModal::SetModalResult(TModalResult AValue)
{
    FModalResult = AValue;
    if (AValue != mrNone)
        close();
}

TModalResult TFormModal::ShowOver(QWidget *AOwner)
{
    // Kept for showEvent, which centres again because the size may still change between here and
    // the show.
    FCentreOn = AOwner ? AOwner->window() : nullptr;
    if (FCentreOn)
        move(FCentreOn->geometry().center() - rect().center());
    return ShowFormModal(this);
}

TModalResult TFormModal::ShowDialog(QWidget *AOwner, TFrameBase *AContent, const QSizeF &ASize)
{
    TFormModal form(AOwner ? AOwner->window() : nullptr);
    form.SetContent(AContent, ASize);
    return form.ShowOver(AOwner);
}

TModalResult TFormModal::ShowTool(QWidget *AOwner, TFrameBase *ATool, const QIcon &AIcon,
                                  const QString &ACaption)
{
    if (!ATool)
        return mrNone;
    TFormModal form(AOwner ? AOwner->window() : nullptr);
    // Set before SetContent, whose resize it bounds: a tool of 800 by 200 opens at 800 by 235.
    form.setMinimumSize(590, 235);
    if (!AIcon.isNull())
        form.setWindowIcon(AIcon);
    if (QWidget *header = ATool->findChild<QWidget *>(QStringLiteral("lHeader")))
        header->hide();
    QString caption = ACaption;
    if (auto *title = ATool->findChild<QLabel *>(QStringLiteral("LabelTitle"));
        caption.isEmpty() && title)
        caption = title->text();
    form.setWindowTitle(caption);
    form.SetContent(ATool, QSizeF(ATool->size()));
    const TModalResult result = form.ShowOver(AOwner);
    // The window still exists here. Deleting the tool takes it out of its parent and clears
    // FContent, so the window's destructor has nothing to detach.
    delete ATool;
    return result;
}

TModalResult TFormModal::ShowDialog(QWidget *AOwner, const TFrameClass &AContentClass)
{
    TFrameBase *content = AContentClass.Create(nullptr);
    // An empty class gives no content, and the window then opens empty at 640 by 480.
    const QSizeF size = content ? QSizeF(content->size()) : QSizeF(640, 480);
    const TModalResult result = ShowDialog(AOwner, content, size);
    delete content;
    return result;
}
