#pragma once

#include <functional>
#include <vector>

#include <QFrame>
#include <QHeaderView>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Qel.FMX.Controls.h"

class QLineEdit;
class QListWidget;
class QToolButton;
class TQelGrid;
class TQelGridColumn;
class TStyledGrid;

// The floor of the grids' computed default row height; the program raises it at start-up.
extern int GridMinRowHeight;

using TGridNotifyEvent = qel::TNotifyEvent;

namespace qel {
// The default row height: the text height plus the largest top and bottom cell margins (at
// least 6), rounded up, and at least AMinHeight.
int DefaultGridRowHeight(float ATextHeight, float AMaxVertMargins, int AMinHeight);
// A model row height above 0 is used as it is (rounded up); otherwise ADefaultHeight.
int GridRowHeight(float AModelRowHeight, int ADefaultHeight);
// The even share of the header width (less the vertical scroll bar) per header item.
int AutoColumnWidth(int AHeaderWidth, int AScrollBarWidth, int AItemCount);
} // namespace qel

// One cell of the filter row: an edit whose every change is reported, with a clear button
// shown while there is text. The edit is made when the cell is first shown or asked for: a grid
// whose filter row stays hidden never makes one.
class TGridHeaderFilterItem : public QWidget
{
    Q_OBJECT

public:
    TGridHeaderFilterItem(TStyledGrid *AGrid, QWidget *AParent);

    TQelGridColumn *Column() const { return FColumn; }
    void SetColumn(TQelGridColumn *AColumn) { FColumn = AColumn; }
    QString TextFilter() const;
    void SetTextFilter(const QString &AValue);
    QLineEdit *Edit();
    QToolButton *ClearButton();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void MakeEdit();
    void PlaceEdit();
    void TextChanged();

    QPointer<TStyledGrid> FGrid;
    QPointer<TQelGridColumn> FColumn;
    QLineEdit *FEdit = nullptr;
    QToolButton *FClear = nullptr;
};

// The grid's header: the column items with their sort marks, the column menu buttons (on the
// item of the left visible column and on the trailing space after the last column) and the
// filter row under the items.
class TGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    TGridHeader(TStyledGrid *APresentation, QWidget *AParent);

    // The sort mark an item shows since its last style application: 'A', 'D' or 0.
    char SortMark(int ALogicalIndex) const;
    // Gives the items their sort marks and menu buttons from the stored settings.
    void ApplyItemStyles();
    QToolButton *ItemMenuButton() const { return FItemMenu; }
    QToolButton *TrailingMenuButton() const { return FTrailingMenu; }
    QWidget *FilterRow() const { return FFilterRow; }
    int ItemHeight() const;
    // The width a section needs to show its whole caption: the text, the section's padding and
    // border, and the menu button before the left column's caption. 0 without a caption.
    int CaptionWidth(int ALogicalIndex) const;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *AEvent) override;
    void paintSection(QPainter *APainter, const QRect &ARect, int ALogicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *AOption, int ALogicalIndex) const override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;

private:
    friend class TStyledGrid;
    void PlaceChildren();
    // The items' measure from their captions, font and style, kept with the captions and
    // hidden items it was taken for. Qt forgets its own whenever a column's width changes,
    // although a width changes no item's height, and measuring every caption again through the
    // style sheet for each resized column was most of the work of laying out a new grid.
    QSize ContentsHint() const;
    QStringList MeasuredCaptions() const;

    TStyledGrid *FPresentation = nullptr;
    QToolButton *FItemMenu = nullptr;
    QToolButton *FTrailingMenu = nullptr;
    QWidget *FFilterRow = nullptr;
    std::vector<char> FSortMarks;
    // While the left item's section is painted without its caption (drawn after it, clear of
    // the menu button).
    mutable int FCaptionHidden = -1;
    mutable QSize FContentsHint;
    mutable QStringList FContentsCaptions;
};

// The presentation of a grid: its header, filter row, column configuration popup, row height
// and the settings views pass by text key.
class TStyledGrid : public QObject
{
    Q_OBJECT

public:
    explicit TStyledGrid(TQelGrid *AGrid);
    ~TStyledGrid() override;

    TQelGrid *Grid() const { return FGrid; }
    TGridHeader *Header() const { return FHeader; }

    // The settings passed as style data of the grid ("sort_column", "sort_order",
    // "OnFilterChanged"); other keys are ignored.
    void StyleDataChanged(const QString &AKey, const QVariant &AValue);
    // The settings passed as data of the grid model ("autowidth", "on_column_resize").
    void ModelDataChanged(const QString &AKey, const QVariant &AValue);

    const QString &SortColumn() const { return FSortCol; }
    bool SortDescending() const { return FSortOrder; }
    bool FilterRowVisible() const { return static_cast<bool>(FFilterChanged); }

    void ConfigureColumns(QWidget *APlacementTarget);
    int LeftVisibleColumn() const;
    TGridHeaderFilterItem *GetHeaderFilterItem(int AIndex) const;
    int FilterItemCount() const { return static_cast<int>(FFilterItems.size()); }
    // Rebuilds the header items and the filter row after the columns changed.
    void RebuildHeader();
    void ApplyAutoWidth();
    int DefaultRowHeight();

    virtual void DoFilterChanged(TQelGridColumn *AColumn);

private:
    void ColumnResized(int ALogicalIndex, int AOldSize, int ANewSize);

    TQelGrid *FGrid = nullptr;
    TGridHeader *FHeader = nullptr;
    std::vector<TGridHeaderFilterItem *> FFilterItems;
    QString FSortCol;
    bool FSortOrder = false;
    TGridNotifyEvent FFilterChanged;
    std::function<void(TQelGridColumn *, float)> FOnColumnResize;
    int FDefaultRowHeight = 0;
};
