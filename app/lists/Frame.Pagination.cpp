/*
 * Shows the state of a pagination object and turns clicks into page changes on it. The buttons and
 * the page list call the view model directly and do not update themselves; DoUpdateView reads the
 * model back and sets the progress text, the buttons and the list. While it does so, FPagesChange
 * blocks cbPagesChange, so that filling the list is not taken for a choice by the user. The view
 * model is not owned, and without one the controls do nothing.
 */
#include "Frame.Pagination.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "Qel.Exceptions.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.PathIcons.h"
#include "Shopify.ViewModel.Child.h"

namespace {
const QColor PageIconColor(0x7C, 0x8E, 0x99);

QPushButton *NewPageButton(QWidget *AParent, const QString &AName, const QString &AIcon)
{
    auto *button = new QPushButton(AParent);
    button->setObjectName(AName);
    button->setFixedSize(28, 28);
    button->setIconSize(QSize(16, 16));
    button->setIcon(QIcon(QPixmap::fromImage(qel::PathIconImage(AIcon, 16, PageIconColor))));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The page list, whose drop-down shows items 28 high. The drop-down is made when it first
// opens: most lists are shown and left without it, and making it costs their first page.
class TPagesComboBox final : public TQelComboBox
{
public:
    using TQelComboBox::TQelComboBox;

    void showPopup() override
    {
        if (!FTallItems) {
            FTallItems = true;
            setView(new QListView(this));
            setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: 28px; }"));
        }
        TQelComboBox::showPopup();
    }

private:
    bool FTallItems = false;
};
} // namespace

TFramePagination::TFramePagination(QWidget *AOwner) : TFrameBase(AOwner)
{
    setObjectName(QStringLiteral("FramePagination"));
    // The 28 high controls plus the 8 above and below them set as margins: 44 in all.
    setFixedHeight(28 + 16);
    if (QLayout *outer = layout())
        outer->setContentsMargins(16, 8, 16, 8);
    auto *row = new QHBoxLayout(LayoutClient());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FLblFill = new QLabel(LayoutClient());
    FLblFill->setObjectName(QStringLiteral("lblFillProgress"));
    FLblFill->hide();
    row->addWidget(FLblFill);
    row->addStretch();
    FBtnPagePrev = NewPageButton(LayoutClient(), QStringLiteral("btnPagePrev"),
                                 QStringLiteral("PATH_PAGE_PREV"));
    FBtnPageNext = NewPageButton(LayoutClient(), QStringLiteral("btnPageNext"),
                                 QStringLiteral("PATH_PAGE_NEXT"));
    FCbPages = new TPagesComboBox(LayoutClient());
    FCbPages->setObjectName(QStringLiteral("cbPages"));
    FCbPages->setFixedSize(62, 28);
    row->addSpacing(5);
    row->addWidget(FBtnPagePrev);
    row->addSpacing(5);
    row->addWidget(FBtnPageNext);
    row->addSpacing(8);
    row->addWidget(FCbPages);
    connect(FBtnPageNext, &QPushButton::clicked, this, [this] {
        if (FViewModel)
            FViewModel->NextPage();
    });
    connect(FBtnPagePrev, &QPushButton::clicked, this, [this] {
        if (FViewModel)
            FViewModel->PrevPage();
    });
    connect(FCbPages, &QComboBox::currentIndexChanged, this, &TFramePagination::cbPagesChange);
}

TFramePagination::~TFramePagination()
{
    FViewModel = nullptr;
}

void TFramePagination::SetViewModel(TShopifyObj *AValue)
{
    if (!AValue) {
        FViewModel = nullptr;
        return;
    }
    // The cast is checked before anything is stored, so after the exception the former view model
    // is still in place.
    auto *pagination = dynamic_cast<TPaginations *>(AValue);
    if (!pagination)
        throw EQelException(QStringLiteral("Invalid class typecast"));
    FViewModel = pagination;
}

void TFramePagination::DoUpdateView(const TModelArgs &Args)
{
    TFrameBase::DoUpdateView(Args);
    // The widget around the bar is shown or hidden, not just the bar, so that no empty strip
    // remains under the grid. Without a parent or a view model nothing changes.
    QWidget *place = parentWidget();
    if (!place || !FViewModel)
        return;
    const bool filling = FViewModel->Filling();
    FLblFill->setVisible(filling);
    if (filling)
        FLblFill->setText(QCoreApplication::translate("TFramePagination",
                                                      "Loading the catalogue: %1 products so far")
                              .arg(FViewModel->ItemsCount()));
    // During a fill the bar appears even when there are no pages to switch, because it carries the
    // progress text.
    const bool visible = FViewModel->HasPagination() || filling;
    place->setVisible(visible);
    if (!visible)
        return;
    Show();
    FBtnPagePrev->setEnabled(FViewModel->HasPreviousPage());
    FBtnPageNext->setEnabled(FViewModel->HasNextPage());
    // Clearing, filling and selecting in the combo box emit currentIndexChanged. Unblocked, the
    // first item added would become current and send the view model to page index 0. The block is
    // lifted on an exception too, or the page list would stay dead afterwards.
    FPagesChange.DisableUpdate();
    try {
        RebuildPages();
        FCbPages->setCurrentIndex(FViewModel->PageIndex());
    } catch (...) {
        FPagesChange.EnableUpdate();
        throw;
    }
    FPagesChange.EnableUpdate();
}

void TFramePagination::RebuildPages()
{
    // With PageCount() 3 and HasNextLastPage() true the list gets the entries 1 to 4; with 0 pages
    // it still gets the single entry 1.
    int count = FViewModel->PageCount();
    if (FViewModel->HasNextLastPage())
        ++count;
    if (count < 2)
        count = 1;
    // The entries are always 1 to count, so an equal count means equal texts and the list can
    // stay.
    if (FCbPages->count() == count)
        return;
    QStringList pages;
    pages.reserve(count);
    for (int i = 1; i <= count; ++i)
        pages.append(QString::number(i));
    // One insertion for the whole list: a large store has thousands of pages.
    FCbPages->setUpdatesEnabled(false);
    FCbPages->clear();
    FCbPages->addItems(pages);
    FCbPages->setUpdatesEnabled(true);
}

void TFramePagination::cbPagesChange(int AIndex)
{
    // The index is -1 when the list has no current entry. Otherwise it counts from zero, as
    // PageIndex() does: choosing "3" passes 2.
    if (!FPagesChange.CanUpdate() || !FViewModel || AIndex < 0)
        return;
    FViewModel->SetPageIndex(AIndex);
}
