#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QAction;

// One item of a TQelMenuBar: shows its action's text and, for a TQelAction, the path icon of
// its ImageName.
class TQelMenuItem : public QToolButton
{
    Q_OBJECT

public:
    explicit TQelMenuItem(QAction *AAction, QWidget *AParent = nullptr);
    ~TQelMenuItem() override;

    // The side of the drawn path icon in pixels.
    static constexpr int IconSize = 20;

protected:
    void changeEvent(QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    // Gives the item its path icon in its text colours; the pictures are drawn when the item
    // is first painted.
    void UpdateIcon();

    // The icon and the colours it draws with. The style changes of an item's making come while it
    // is hidden: one that has an icon draws the new colours when it is shown (FIconDue).
    QIcon FIcon;
    QString FIconDrawn;
    bool FIconDue = false;
};

// A menu bar whose items run left to right, or top to bottom at the bar's full inner width
// when IsVertical is set (the navigation menu). The style part "content" (a child widget of
// that name), when present, gives the space kept free inside the bar: its distances from the
// bar's four sides. An item's margins (qel::ControlMargins) keep space around it.
class TQelMenuBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool IsVertical READ IsVertical WRITE SetIsVertical)

public:
    explicit TQelMenuBar(QWidget *AParent = nullptr);
    ~TQelMenuBar() override;

    bool IsVertical() const { return FIsVertical; }
    // A new value realigns the bar.
    void SetIsVertical(bool AValue);

    // Adds an item for the action at the end.
    TQelMenuItem *AddItem(QAction *AAction);
    // Adds a widget of another kind as an item at the end; the bar becomes its parent.
    void AddItemWidget(QWidget *AItem);
    QList<QWidget *> Items() const;

    // No realigning between BeginUpdate and the matching EndUpdate; EndUpdate realigns.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }

    // Places the visible items.
    void Realign();

protected:
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QMargins ContentOffsets() const;

    QList<QPointer<QWidget>> FItems;
    // The items the last realigning placed as shown: an item shown or hidden with its window
    // keeps its place, and only its own show or hide moves the others.
    QSet<const QWidget *> FPlaced;
    bool FIsVertical = false;
    int FUpdateCount = 0;
    bool FRealigning = false;
};
