/*
 * Builds two placeholder views, each with a centred label that is filled in when the view is
 * shown. The list shows its own frame tag, while the full-area view shows the "SettingsMode" it
 * was last given. That mode travels from DoUpdateView through a dynamic property to DoShow, so an
 * update made after showing appears at the next show.
 */
#include "WinStandIns.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *AddNameLabel(QWidget *AParent)
{
    // A widget holds one layout, so an existing one is reused. The caller can rely on a layout
    // being there afterwards, as the Back button does.
    QLayout *layout = AParent->layout() ? AParent->layout() : new QVBoxLayout(AParent);
    auto *label = new QLabel(AParent);
    label->setObjectName(QStringLiteral("lblStandIn"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return label;
}
} // namespace

TWinStandInList::TWinStandInList(QWidget *AOwner) : TChildView(AOwner)
{
    FLabel = AddNameLabel(LayoutClient());
}

void TWinStandInList::DoShow()
{
    setObjectName(FrameTagString(this));
    FLabel->setText(FrameTagString(this) + QStringLiteral(" (stand-in)"));
    TChildView::DoShow();
}

TWinStandInView::TWinStandInView(QWidget *AOwner) : TViewContent(AOwner)
{
    FLabel = AddNameLabel(LayoutClient());
    auto *back = new QPushButton(QStringLiteral("Back"), LayoutClient());
    back->setObjectName(QStringLiteral("btnBack"));
    LayoutClient()->layout()->addWidget(back);
    connect(back, &QPushButton::clicked, this, [this] { Hide(); });
}

void TWinStandInView::DoShow()
{
    FLabel->setText(QStringLiteral("stand-in view, mode: ") + property("SettingsMode").toString());
    TViewContent::DoShow();
}

void TWinStandInView::DoUpdateView(const TModelArgs &Args)
{
    for (const auto &arg : Args)
        if (arg.first == QStringLiteral("SettingsMode"))
            setProperty("SettingsMode", arg.second);
    TViewContent::DoUpdateView(Args);
}
